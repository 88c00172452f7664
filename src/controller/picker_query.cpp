/*
 * Builds the text a picker's route carries: an id list as one value, and a query from names and
 * values.
 */
#include "controller/picker_query.h"

#include <unordered_set>

#include "base/text.h"

namespace tellam::controller {

std::string encodePickerIDs(const std::vector<uint64_t>& ids) {
    std::unordered_set<uint64_t> taken;
    std::string out;
    for (uint64_t id : ids) {
        // insert().second is false for an id already taken, so {5, 0, 3, 5} gives "5,3".
        if (id == 0 || !taken.insert(id).second) continue;
        if (!out.empty()) out += ',';
        out += std::to_string(id);
    }
    return out;
}

std::string EncodeQuery(const std::map<std::string, std::string>& params) {
    std::string out;
    for (const auto& [name, value] : params) {
        if (!out.empty()) out += '&';
        out += base::PercentEncode(name, true) + "=" + base::PercentEncode(value, true);
    }
    return out;
}

}  // namespace tellam::controller
