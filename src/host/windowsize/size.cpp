/*
 * Converts Size to and from JSON, strictly on the way in: a wrong type or a number outside int
 * throws an nlohmann exception, which the caller must catch.
 */
#include "host/windowsize/size.h"

#include <limits>

namespace tellam::host::windowsize {
namespace {

int Side(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return 0;
    if (!it->is_number_integer()) {
        throw nlohmann::json::type_error::create(302, std::string(key) + " 不是整数", nullptr);
    }
    // Compared in the stored signedness, so a huge unsigned value cannot wrap to a negative one
    // and pass. 99999999999 exceeds 2147483647 and is refused.
    bool fits = it->is_number_unsigned()
                    ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                    : it->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                          it->get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!fits) throw nlohmann::json::out_of_range::create(406, std::string(key) + " 超出范围", nullptr);
    return static_cast<int>(it->get<std::int64_t>());
}

}  // namespace

// ordered_json keeps insertion order, so width is written before height; plain json would sort
// height first.
void to_json(nlohmann::ordered_json& j, const Size& s) { j = {{"width", s.Width}, {"height", s.Height}}; }

void to_json(nlohmann::json& j, const Size& s) { j = {{"width", s.Width}, {"height", s.Height}}; }

void from_json(const nlohmann::json& j, Size& s) {
    s = Size{};
    if (j.is_null()) return;
    if (!j.is_object()) throw nlohmann::json::type_error::create(302, "窗口尺寸不是对象", nullptr);
    s.Width = Side(j, "width");
    s.Height = Side(j, "height");
}

}  // namespace tellam::host::windowsize
