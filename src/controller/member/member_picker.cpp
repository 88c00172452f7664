/*
 * Turns a request for the member picker into a route and a window request, and leaves the opening
 * to the helper OpenPickerWindow. OpenPicker passes MemberPickerWindow as a function, so the route
 * is built from the request as the helper has trimmed it, not as the page sent it.
 */
#include "controller/member/member_picker.h"

#include <map>

#include "controller/binding.h"
#include "controller/picker_query.h"
#include "controller/picker_window.h"

namespace tellam::controller {

std::string MemberPickerRoute(const std::string& requestID, const std::string& opener, uint64_t memberID) {
    // std::map keeps its keys sorted, so memberId, though added last, comes first: member 12 gives
    // memberId=12, then opener, then requestId.
    std::map<std::string, std::string> params{{"requestId", requestID}, {"opener", opener}};
    if (memberID != 0) params["memberId"] = std::to_string(memberID);
    return "/member-picker?" + EncodeQuery(params);
}

constexpr WindowSize kMemberPickerWindowSize{900, 680, 720, 520};

WindowRequest MemberPickerWindow(const MemberPickerOpenRequest& req) {
    return PopupRequest("member-picker", MemberPickerRoute(req.RequestID, req.Opener, req.MemberID), "选择会员",
                        kMemberPickerWindowSize, "member-picker");
}

Status MemberPicker::OpenPicker(MemberPickerOpenRequest req) const {
    return OpenPickerWindow(*guard_, windows_.get(), *validator_, std::move(req), MemberPickerWindow);
}

std::shared_ptr<MemberPicker> NewMemberPicker(std::shared_ptr<const Guard> guard,
                                              std::shared_ptr<WindowOpener> windows,
                                              std::shared_ptr<const infra::validator::Validator> validator) {
    return std::make_shared<MemberPicker>(std::move(guard), std::move(windows), std::move(validator));
}

platform::shell::BoundService BindMemberPicker(std::shared_ptr<MemberPicker> c) {
    platform::shell::BoundService s("MemberPicker");
    BindMethod(s, "OpenPicker", c, &MemberPicker::OpenPicker);
    return s;
}

}  // namespace tellam::controller
