/*
 * Guards the connector section's calls and forwards them. Each method first asks for manager
 * rights, then makes the checks that apply to it, such as validation, cancellation or a running
 * application, and only then reaches the settings service, the save dialog or the clipboard. A
 * failed check returns at once, so nothing behind it has run. BindConnector publishes the methods
 * by name and shares ownership of the controller with the bound calls.
 */
#include "controller/connector/connector_controller.h"

#include <fmt/format.h>

#include "base/assert.h"
#include "base/context.h"
#include "controller/binding.h"
#include "service/admin/admin_service.h"
#include "service/message/checkout_message.h"
#include "service/desktop/not_ready.h"
#include "tellam/build_info.h"

namespace tellam::controller {

// A missing logger is replaced by one that discards, so CopyText can log without a null test. The
// guard and the validator are used unchecked and have to be supplied.
ConnectorController::ConnectorController(Deps deps) : d_(std::move(deps)) {
    TL_ASSERT(d_.settings != nullptr);
    if (!d_.log) d_.log = infra::logger::NewDiscard();
}

Status ConnectorController::ensureManager() const {
    auto account = d_.guard->RequireManager(ErrPermissionDenied);
    if (account) return Ok();
    const Error& err = account.error();
    // A deleted or switched-off account has no rights either; only "nobody
    // is logged in" and a failed read keep their own words.
    if (err.Is(service::ErrAccountInactive) || err.Is(service::ErrAdminNotFound)) return Fail(ErrPermissionDenied);
    return Fail(err);
}

Result<ConnectorSettings> ConnectorController::GetConnectorSettings(std::stop_token stop) const {
    TL_CHECK(ensureManager());
    TL_CHECK(Cancelled(stop));
    return d_.settings->Settings();
}

Result<ConnectorSettings> ConnectorController::SaveConnectorSettings(std::stop_token stop,
                                                                     SaveConnectorSettingsRequest req) const {
    TL_CHECK(ensureManager());
    // Validation comes before the cancellation check, so a bad request is answered with its
    // validation error even when the call has already been cancelled.
    TL_CHECK(d_.validator->Validate(req));
    TL_CHECK(Cancelled(stop));
    return d_.settings->Save(req);
}

Result<ConnectorSettings> ConnectorController::RegenerateConnectorToken(std::stop_token stop) const {
    TL_CHECK(ensureManager());
    TL_CHECK(Cancelled(stop));
    return d_.settings->RegenerateToken();
}

Result<ConnectorSkillResult> ConnectorController::DownloadSkill(std::stop_token stop) const {
    TL_CHECK(ensureManager());
    // The empty function is tested before it is called. An absent appReady counts as "not ready",
    // the same as one that answers false.
    if (!d_.appReady || !d_.appReady() || !d_.dialogs) return Fail(service::ErrAppNotReady);
    TL_CHECK(Cancelled(stop));
    SaveFileOptions o;
    o.Message = "选择技能压缩包保存位置";
    o.DefaultFilename = fmt::format("禾岚会员管理技能-{}.zip", build::kVersion);
    o.Filters = {{"ZIP 压缩包", "*.zip"}};
    o.CanCreateDirectories = true;
    auto prompt = d_.dialogs->SaveFile(o);
    auto choice = TL_TRY(PromptSingleFile(*prompt));
    // Closing the dialog is a success with Canceled set and an empty path. Only a dialog that
    // failed returns an error, through TL_TRY above.
    if (choice.Cancelled) return ConnectorSkillResult{.Canceled = true, .Path = {}};
    return d_.settings->ExportSkill(std::move(choice.Path));
}

Result<void> ConnectorController::CopyText(std::string text) const {
    TL_CHECK(ensureManager());
    // Asked for on each call and not kept, because the answer is null until the window shell has
    // started.
    platform::shell::Clipboard* cb = d_.clipboard ? d_.clipboard() : nullptr;
    if (cb == nullptr) return Fail(service::ErrAppNotReady);
    if (auto st = cb->SetText(text); !st) {
        // The underlying cause goes to the log only; the caller gets the fixed clipboard error.
        d_.log->Warn("写入剪贴板失败", {{"error", st.error()}});
        return Fail(service::ErrClipboardWriteFailed);
    }
    return Ok();
}

std::shared_ptr<ConnectorController> NewConnector(ConnectorController::Deps deps) {
    return std::make_shared<ConnectorController>(std::move(deps));
}

platform::shell::BoundService BindConnector(std::shared_ptr<ConnectorController> c) {
    platform::shell::BoundService s("Connector");
    // The lambdas capture the shared pointer by value, which keeps the controller alive as long as
    // the bound service can call it.
    BindStoppable<ConnectorSettings>(s, "GetConnectorSettings",
                                     [c](std::stop_token t) { return c->GetConnectorSettings(t); });
    BindStoppable<ConnectorSettings, SaveConnectorSettingsRequest>(
        s, "SaveConnectorSettings",
        [c](std::stop_token t, SaveConnectorSettingsRequest r) { return c->SaveConnectorSettings(t, std::move(r)); });
    BindStoppable<ConnectorSettings>(s, "RegenerateConnectorToken",
                                     [c](std::stop_token t) { return c->RegenerateConnectorToken(t); });
    BindStoppable<ConnectorSkillResult>(s, "DownloadSkill", [c](std::stop_token t) { return c->DownloadSkill(t); });
    BindMethod(s, "CopyText", c, &ConnectorController::CopyText);
    return s;
}

}  // namespace tellam::controller
