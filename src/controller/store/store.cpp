/*
 * Answers the store settings requests by checking the session's role, handing the work to the
 * store service and announcing what changed. Both writes keep one order of role check, input,
 * service call and event, so a failure on the way returns before anything is announced. Reading
 * needs a login but no manager.
 */
#include "controller/store/store.h"

#include "controller/binding.h"
#include "base/text.h"

namespace tellam::controller {

using base::TrimSpace;

StoreController::StoreController(StoreDeps deps) : d_(std::move(deps)) {
    // Fills in a missing events object, so that the writes below can emit without a null check.
    if (!d_.events) d_.events = std::make_shared<Events>();
}

Result<StoreResponse> StoreController::GetStore() const {
    TL_TRY(d_.guard->RequireLogin());
    return d_.stores->Profile();
}

Result<StoreResponse> StoreController::UpdateStore(StoreUpdateRequest req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    // Trimming comes after validation, so the rules see the text as it was sent, outer spaces
    // included.
    req.Name = TrimSpace(req.Name);
    req.Address = TrimSpace(req.Address);
    req.Phone = TrimSpace(req.Phone);
    req.Remark = TrimSpace(req.Remark);
    auto s = TL_TRY(d_.stores->Update(req));
    d_.events->Emit("store-changed", true);
    return s;
}

Result<std::optional<StoreResponse>> StoreController::UploadLogo() const {
    TL_TRY(d_.guard->RequireManager());
    OpenFileOptions options;
    options.Title = "选择门店 Logo";
    options.Filters = {{"图片文件", "*.png;*.jpg;*.jpeg;*.webp;*.gif"}};
    options.CanChooseFiles = true;
    options.CanCreateDirectories = true;
    auto dialog = d_.dialogs->OpenFile(options);
    auto choice = TL_TRY(PromptSingleFile(*dialog));
    // A closed dialog is a success without a value: nothing is stored and no event goes out.
    if (choice.Cancelled) return std::optional<StoreResponse>();
    auto s = TL_TRY(d_.stores->UpdateLogo(choice.Path));
    d_.events->Emit("store-changed", true);
    return std::optional<StoreResponse>(std::move(s));
}

std::shared_ptr<StoreController> NewStore(StoreDeps deps) { return std::make_shared<StoreController>(std::move(deps)); }

platform::shell::BoundService BindStore(std::shared_ptr<StoreController> store) {
    platform::shell::BoundService svc("Store");
    BindMethod(svc, "GetStore", store, &StoreController::GetStore);
    BindMethod(svc, "UpdateStore", store, &StoreController::UpdateStore);
    BindMethod(svc, "UploadLogo", store, &StoreController::UploadLogo);
    return svc;
}

}  // namespace tellam::controller
