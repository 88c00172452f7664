#pragma once

#include <map>
#include <memory>
#include <vector>

#include "base/error.h"
#include "service/pointrule/strategy.h"

namespace tellam::service::pointrule {

inline const Error ErrNilStrategy = Error::New("积分规则注册失败：存在 nil 策略");
// The cause of every "积分规则注册失败：事件 … 下规则 … 重复".
inline const Error ErrDuplicateRule = Error::New("积分规则重复");

// The strategies of every event, each event's in the order they were
// registered. Built once at start-up and only read afterwards, so callers on
// any thread may share it.
class Registry {
public:
    explicit Registry(std::map<Event, std::vector<std::shared_ptr<const Strategy>>> byEvent)
        : byEvent_(std::move(byEvent)) {}

    // The awards the event's rules give, those of 0 points or less left out,
    // ordered by rule name; empty when nothing applies.
    std::vector<Award> Calculate(const Event& event, const Context& ctx) const;

private:
    std::map<Event, std::vector<std::shared_ptr<const Strategy>>> byEvent_;
};

// Awards of `registry`, or none when there is no registry.
std::vector<Award> Calculate(const Registry* registry, const Event& event, const Context& ctx);

// A registry of `strategies`. A missing strategy or a second one for the same
// event and rule fails, and with it the start of the program: a rule that is
// registered twice would award its points twice.
[[nodiscard]] Result<std::shared_ptr<const Registry>> NewRegistry(
    const std::vector<std::shared_ptr<const Strategy>>& strategies);

}  // namespace tellam::service::pointrule
