#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/error.h"
#include "infra/logger/logger.h"
#include "platform/shell/app.h"

// The menu the pages attach to every member row and card: the windows an
// operator opens for one member without first opening the member.
namespace tellam::controller {

inline constexpr std::string_view kMemberRowMenu = "member-row-menu";

// The windows of the menu, each for the member of the row. The menu opens
// them behind the window the operator works in, so the wiring binds each to
// its opener with present = no.
struct MemberRowOpeners {
    std::function<Status(uint64_t memberID)> recharge;
    std::function<Status(uint64_t memberID)> withdrawal;
    std::function<Status(uint64_t memberID)> edit;
    std::function<Status(uint64_t memberID)> detail;
    std::function<Status(uint64_t memberID)> checkout;
    std::function<Status(uint64_t memberID)> timesCardOpen;
    std::function<Status(uint64_t memberID)> timedServiceOpen;
};

// Builds the menu and registers it as "member-row-menu". A click with data
// that is no member id, or an opener that fails, is only logged: the
// operator sees nothing.
[[nodiscard]] Status RegisterMemberRowContextMenu(platform::shell::App& app, MemberRowOpeners openers,
                                                  std::shared_ptr<infra::logger::Logger> log);

}  // namespace tellam::controller
