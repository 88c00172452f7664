#include "controller/picker_query.h"

#include <unordered_set>

namespace tellam::controller {

std::string encodePickerIDs(const std::vector<uint64_t>& ids) {
    std::unordered_set<uint64_t> taken;
    std::string out;
    for (uint64_t id : ids) {
        if (id == 0 || !taken.insert(id).second) continue;
        if (!out.empty()) out += ',';
        out += std::to_string(id);
    }
    return out;
}

std::string QueryEscape(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string EncodeQuery(const std::map<std::string, std::string>& params) {
    std::string out;
    for (const auto& [name, value] : params) {
        if (!out.empty()) out += '&';
        out += QueryEscape(name) + "=" + QueryEscape(value);
    }
    return out;
}

}  // namespace tellam::controller
