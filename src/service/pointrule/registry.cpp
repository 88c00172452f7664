/*
 * Builds the registry of point rules and collects awards from it. NewRegistry groups the
 * strategies by event and refuses the whole list at the first null or repeated rule. Calculate
 * then runs the strategies of one event, keeps the positive awards and sorts them.
 */
#include "service/pointrule/registry.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

namespace tellam::service::pointrule {

namespace {

// `text` in double quotes with quotes, backslashes and control characters
// escaped, so that an odd rule name shows up unambiguously in the message.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        // Where char is signed, the bytes of UTF-8 text are negative and would pass the test for
        // control characters below; as unsigned values they stay unescaped.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += fmt::format("\\x{:02x}", c);
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

}  // namespace

std::vector<Award> Registry::Calculate(const Event& event, const Context& ctx) const {
    std::vector<Award> out;
    auto it = byEvent_.find(event);
    if (it == byEvent_.end()) return out;
    for (const auto& s : it->second) {
        auto award = s->Calculate(ctx);
        if (award && award->Points > 0) out.push_back(std::move(*award));
    }
    // Sorting by rule name makes the result independent of registration order, and the stable sort
    // keeps awards with equal names in the order they were calculated.
    std::stable_sort(out.begin(), out.end(), [](const Award& a, const Award& b) { return a.Rule < b.Rule; });
    return out;
}

std::vector<Award> Calculate(const Registry* registry, const Event& event, const Context& ctx) {
    if (!registry) return {};
    return registry->Calculate(event, ctx);
}

Result<std::shared_ptr<const Registry>> NewRegistry(const std::vector<std::shared_ptr<const Strategy>>& strategies) {
    std::map<Event, std::vector<std::shared_ptr<const Strategy>>> byEvent;
    std::set<std::pair<Event, std::string>> seen;
    for (const auto& s : strategies) {
        if (!s) return Fail(ErrNilStrategy);
        Event event = s->Event();
        std::string rule = s->Rule();
        // Event and rule together form the key, so one rule name may appear under two events;
        // emplace reports false for a pair already seen.
        if (!seen.emplace(event, rule).second) {
            // The text names the event and rule at fault, while the cause lets a caller recognise
            // the error without reading the text.
            return Fail(Error::WithCause(
                fmt::format("积分规则注册失败：事件 {} 下规则 {} 重复", Quoted(event), Quoted(rule)), ErrDuplicateRule));
        }
        byEvent[event].push_back(s);
    }
    return std::make_shared<const Registry>(std::move(byEvent));
}

}  // namespace tellam::service::pointrule
