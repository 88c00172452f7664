/*
 * Reads the text a row menu click carries and turns it into a record id.
 */
#include "controller/row_menu.h"

#include <charconv>

namespace tellam::controller {

std::string RowMenuData(const nlohmann::json& context) {
    auto it = context.find("contextMenuData");
    if (it == context.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

std::optional<uint64_t> RowMenuID(const std::string& data) {
    uint64_t id = 0;
    auto [end, ec] = std::from_chars(data.data(), data.data() + data.size(), id);
    // from_chars stops at the first non-digit, so "12a" parses as 12 and only the end check
    // rejects it.
    if (ec != std::errc() || end != data.data() + data.size() || id == 0) return std::nullopt;
    return id;
}

}  // namespace tellam::controller
