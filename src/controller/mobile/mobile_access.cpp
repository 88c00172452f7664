/*
 * Serves the phone access settings and QR codes to the bound pages, with the login checked first
 * in each call. A save passes through validation, the config and then the running server, and ends
 * with an event, so a refusal at one step leaves the later ones untouched. Settings are answered
 * from the server's status, not from the request. A small adapter shows the same server to the
 * account screen through a narrower interface.
 */
#include "controller/mobile/mobile_access.h"

#include "controller/binding.h"
#include "infra/config/keys.h"
#include "platform/qrcode/qr_matrix.h"

namespace tellam::controller {

namespace keys = infra::config::keys;

namespace {

class ServerPort final : public service::PhoneServer {
public:
    explicit ServerPort(std::shared_ptr<infra::mobileweb::Server> s) : s_(std::move(s)) {}
    service::PhoneServerStatus Status() const override {
        auto st = s_->Status();
        // Filled by position, so this order must follow the fields of PhoneServerStatus.
        return {st.Enabled, st.Port, st.Running, st.URL, st.LastError};
    }

private:
    std::shared_ptr<infra::mobileweb::Server> s_;
};

}  // namespace

// Only the logger and the events get a default here; the methods dereference the other deps
// directly, so those must be set.
MobileAccessController::MobileAccessController(MobileAccessDeps deps) : d_(std::move(deps)) {
    if (!d_.log) d_.log = infra::logger::NewDiscard();
    if (!d_.events) d_.events = std::make_shared<Events>();
}

Result<MobileSettings> MobileAccessController::GetMobileSettings() const {
    TL_TRY(d_.guard->RequireLogin());
    return d_.server->Status();
}

Result<MobileSettings> MobileAccessController::SaveMobileSettings(const SaveMobileSettingsRequest& req) const {
    TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    if (auto st = d_.cfg->SaveGroup({{keys::MobileEnabled, req.Enabled}, {keys::MobilePort, req.Port}}); !st) {
        d_.log->Error("保存手机访问设置失败", {{"error", st.error()}});
        return Fail(st.error());
    }
    auto status = d_.server->Apply({req.Enabled, static_cast<int>(req.Port)});
    d_.log->Info("手机访问设置已更新", {{"enabled", status.Enabled}, {"port", status.Port}, {"url", status.URL}});
    // Sent even when the server could not open its port, since the stored settings have changed by
    // then.
    d_.events->Emit("mobile-settings-changed", true);
    return status;
}

Result<QRCodeResponse> MobileAccessController::GetQRCode(std::string text) const {
    TL_TRY(d_.guard->RequireLogin());
    auto m = TL_TRY(platform::qrcode::Encode(text));
    return QRCodeResponse{m.size, std::move(m.rows)};
}

std::shared_ptr<MobileAccessController> NewMobileAccess(MobileAccessDeps deps) {
    return std::make_shared<MobileAccessController>(std::move(deps));
}

platform::shell::BoundService BindMobileAccess(std::shared_ptr<MobileAccessController> c) {
    platform::shell::BoundService s("MobileAccess");
    BindMethod(s, "GetMobileSettings", c, &MobileAccessController::GetMobileSettings);
    BindMethod(s, "SaveMobileSettings", c, &MobileAccessController::SaveMobileSettings);
    BindMethod(s, "GetQRCode", c, &MobileAccessController::GetQRCode);
    return s;
}

std::shared_ptr<service::PhoneServer> NewPhoneServerPort(std::shared_ptr<infra::mobileweb::Server> server) {
    return std::make_shared<ServerPort>(std::move(server));
}

}  // namespace tellam::controller
