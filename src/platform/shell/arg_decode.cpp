#include "platform/shell/arg_decode.h"

#include <vector>

namespace tellam::platform::shell {

namespace {

bool HoldsNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

}  // namespace

Status RefuseNulText(const nlohmann::json& j) {
    // A stack of its own rather than recursion: the arguments of a call made
    // from C++ are not bounded in depth as page messages are.
    std::vector<const nlohmann::json*> todo{&j};
    while (!todo.empty()) {
        const nlohmann::json* v = todo.back();
        todo.pop_back();
        if (v->is_string()) {
            if (HoldsNul(v->get_ref<const std::string&>())) return Fail(std::string(kErrNulInText));
        } else if (v->is_object()) {
            for (auto it = v->begin(); it != v->end(); ++it) {
                if (HoldsNul(it.key())) return Fail(std::string(kErrNulInText));
                todo.push_back(&it.value());
            }
        } else if (v->is_array()) {
            for (const auto& item : *v) todo.push_back(&item);
        }
    }
    return Ok();
}

}  // namespace tellam::platform::shell
