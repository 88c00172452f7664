#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "controller/guard.h"
#include "controller/member/member_picker_records.h"
#include "controller/window/window_opener.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"

namespace tellam::controller {

// The picker window's route: "/member-picker?" and the query of `memberId`
// (when not 0), `opener` and `requestId`.
std::string MemberPickerRoute(const std::string& requestID, const std::string& opener, uint64_t memberID);

// The window request that opens (or recalls) the one member picker.
WindowRequest MemberPickerWindow(const MemberPickerOpenRequest& req);

// The bound service "MemberPicker": any login opens the member picker for its
// own window. The choice travels back through the picker events, which only
// the pages emit and hear.
class MemberPicker {
public:
    MemberPicker(std::shared_ptr<const Guard> guard, std::shared_ptr<WindowOpener> windows,
                 std::shared_ptr<const infra::validator::Validator> validator)
        : guard_(std::move(guard)), windows_(std::move(windows)), validator_(std::move(validator)) {}

    // Succeeds once the request went to the window pool, whatever the pool
    // made of it.
    [[nodiscard]] Status OpenPicker(MemberPickerOpenRequest req) const;

private:
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<WindowOpener> windows_;
    std::shared_ptr<const infra::validator::Validator> validator_;
};

std::shared_ptr<MemberPicker> NewMemberPicker(std::shared_ptr<const Guard> guard,
                                              std::shared_ptr<WindowOpener> windows,
                                              std::shared_ptr<const infra::validator::Validator> validator);

platform::shell::BoundService BindMemberPicker(std::shared_ptr<MemberPicker> c);

}  // namespace tellam::controller
