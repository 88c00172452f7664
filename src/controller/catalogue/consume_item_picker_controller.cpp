/*
 * Turns a request to pick items into a query route, wraps that route in a popup request and hands
 * it to the window opener. OpenPicker passes the guard, the opener, the validator and the request
 * builder to the shared OpenPickerWindow, so the builder runs on the request that call gives it.
 * Binding exposes the one method to the pages under a service name.
 */
#include "controller/catalogue/consume_item_picker_controller.h"

#include <map>

#include "controller/binding.h"
#include "controller/picker_query.h"
#include "controller/picker_window.h"

namespace tellam::controller {

std::string consumeItemPickerRoute(const std::string& requestID, const std::string& opener, uint64_t memberID,
                                   const std::vector<uint64_t>& itemIDs) {
    // The map keeps its keys sorted, so the query comes out in alphabetical order however the
    // parameters are added: memberId, opener, requestId, selected.
    std::map<std::string, std::string> params{{"requestId", requestID}, {"opener", opener}};
    if (memberID != 0) params["memberId"] = std::to_string(memberID);
    // The test is on the encoded text, not on itemIDs: a list holding just 0 encodes to nothing
    // and leaves the key out, while 3, 3, 9 gives one 3 and one 9.
    if (auto selected = encodePickerIDs(itemIDs); !selected.empty()) params["selected"] = std::move(selected);
    return "/consume-item-picker?" + EncodeQuery(params);
}

constexpr WindowSize kPickerWindowSize{820, 640, 640, 480};

WindowRequest ConsumeItemPickerWindow(const ConsumeItemPickerOpenRequest& req) {
    return PopupRequest("consume-item-picker", consumeItemPickerRoute(req.RequestID, req.Opener, req.MemberID, req.ItemIDs),
                        "选择消费项目", kPickerWindowSize, "consume-item-picker");
}

ConsumeItemPickerController::ConsumeItemPickerController(std::shared_ptr<const Guard> guard,
                                                         std::shared_ptr<WindowOpener> windows,
                                                         std::shared_ptr<const infra::validator::Validator> validator)
    : guard_(std::move(guard)), windows_(std::move(windows)), validator_(std::move(validator)) {}

Status ConsumeItemPickerController::OpenPicker(ConsumeItemPickerOpenRequest req) const {
    // The builder goes in as a function, not as a finished request, because the texts are trimmed
    // on the way: " abc1 " reaches the route as abc1.
    return OpenPickerWindow(*guard_, windows_.get(), *validator_, std::move(req), ConsumeItemPickerWindow);
}

std::shared_ptr<ConsumeItemPickerController> NewConsumeItemPickerController(
    std::shared_ptr<const Guard> guard, std::shared_ptr<WindowOpener> windows,
    std::shared_ptr<const infra::validator::Validator> validator) {
    return std::make_shared<ConsumeItemPickerController>(std::move(guard), std::move(windows), std::move(validator));
}

platform::shell::BoundService BindConsumeItemPicker(std::shared_ptr<ConsumeItemPickerController> c) {
    platform::shell::BoundService s("ConsumeItemPicker");
    BindMethod(s, "OpenPicker", c, &ConsumeItemPickerController::OpenPicker);
    return s;
}

}  // namespace tellam::controller
