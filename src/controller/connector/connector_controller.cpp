#include "controller/connector/connector_controller.h"

#include <fmt/format.h>

#include <cctype>
#include <filesystem>
#include <vector>

#include "base/context.h"
#include "base/text.h"
#include "controller/binding.h"
#include "service/message/checkout_message.h"
#include "embedded/skill.h"
#include "infra/config/keys.h"
#include "infra/connector/skill_zip.h"
#include "platform/fs/atomic_file.h"
#include "service/admin/admin_service.h"
#include "service/desktop/not_ready.h"
#include "tellam/build_info.h"

namespace tellam::controller {

namespace keys = infra::config::keys;
namespace connector = infra::connector;

namespace {

bool ValidPort(int64_t port) { return port >= 1024 && port <= 65535; }

bool EndsWithZip(std::string_view path) {
    if (path.size() < 4) return false;
    std::string tail(path.substr(path.size() - 4));
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".zip";
}

// The skill as the program carries it.
Result<std::string> SkillArchive() {
    std::vector<connector::SkillFile> files;
    for (const platform::shell::EmbeddedFile& f : embedded::kSkill) {
        std::string_view path = f.path;
        if (path.starts_with('/')) path.remove_prefix(1);
        files.push_back({path, f.data});
    }
    return connector::BuildSkillZip(files, build::kVersion);
}

}  // namespace

ConnectorController::ConnectorController(Deps deps) : d_(std::move(deps)) {
    if (!d_.log) d_.log = infra::logger::NewDiscard();
    if (!d_.generateToken) d_.generateToken = connector::GenerateToken;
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

int ConnectorController::configuredPort() const {
    const int64_t port = d_.config->Get(keys::ConnectorPort);
    if (ValidPort(port)) return static_cast<int>(port);
    d_.log->Warn("连接器端口配置非法，按默认端口处理", {{"value", port}, {"fallback", connector::kDefaultPort}});
    return connector::kDefaultPort;
}

ConnectorSettings ConnectorController::settings() const {
    const int port = configuredPort();
    const std::string token = base::TrimSpace(d_.config->Get(keys::ConnectorToken));
    const connector::Status status = d_.manager->Status();
    ConnectorSettings out;
    out.Enabled = d_.config->Get(keys::ConnectorEnabled);
    out.Port = port;
    out.Token = token;
    out.Running = status.Running;
    out.Endpoint = fmt::format("http://127.0.0.1:{}/mcp", port);
    if (!token.empty()) out.EndpointWithKey = out.Endpoint + "?key=" + base::PercentEncode(token, true);
    out.ErrorCode = status.ErrorCode;
    out.LastError = status.LastError;
    return out;
}

Status ConnectorController::write(const std::vector<infra::config::Config::Assignment>& values) const {
    const bool enabled = d_.config->Get(keys::ConnectorEnabled);
    const int64_t port = d_.config->Get(keys::ConnectorPort);
    const std::string token = d_.config->Get(keys::ConnectorToken);
    auto st = d_.config->SaveGroup(values);
    if (st) return Ok();
    // The store keeps what it could not write; the section would then show
    // a key and a switch the endpoint was never brought to.
    d_.config->Set(keys::ConnectorEnabled, enabled);
    d_.config->Set(keys::ConnectorPort, port);
    d_.config->Set(keys::ConnectorToken, token);
    d_.log->Error("保存连接器设置失败", {{"error", st.error()}});
    return Fail(st.error());
}

Result<ConnectorSettings> ConnectorController::GetConnectorSettings(std::stop_token stop) const {
    TL_CHECK(ensureManager());
    TL_CHECK(Cancelled(stop));
    return settings();
}

Result<ConnectorSettings> ConnectorController::SaveConnectorSettings(std::stop_token stop,
                                                                     SaveConnectorSettingsRequest req) const {
    TL_CHECK(ensureManager());
    TL_CHECK(d_.validator->Validate(req));
    TL_CHECK(Cancelled(stop));
    std::lock_guard lock(applyMu_);
    std::string token = base::TrimSpace(d_.config->Get(keys::ConnectorToken));
    if (token.empty()) token = TL_TRY(d_.generateToken());
    TL_CHECK(write({{keys::ConnectorEnabled, req.Enabled}, {keys::ConnectorPort, req.Port}, {keys::ConnectorToken, token}}));
    // Whether the endpoint came up is the answer's to tell, not a failure.
    d_.manager->Apply({req.Enabled, static_cast<int>(req.Port), token});
    return settings();
}

Result<ConnectorSettings> ConnectorController::RegenerateConnectorToken(std::stop_token stop) const {
    TL_CHECK(ensureManager());
    TL_CHECK(Cancelled(stop));
    std::lock_guard lock(applyMu_);
    const std::string token = TL_TRY(d_.generateToken());
    TL_CHECK(write({{keys::ConnectorToken, token}}));
    d_.manager->Apply({d_.config->Get(keys::ConnectorEnabled), configuredPort(), token});
    d_.log->Info("连接器密钥已重新生成");
    return settings();
}

Result<ConnectorSkillResult> ConnectorController::DownloadSkill(std::stop_token stop) const {
    TL_CHECK(ensureManager());
    if (!d_.appReady || !d_.appReady() || !d_.dialogs) return Fail(service::ErrAppNotReady);
    TL_CHECK(Cancelled(stop));
    SaveFileOptions o;
    o.Message = "选择技能压缩包保存位置";
    o.DefaultFilename = fmt::format("禾岚会员管理技能-{}.zip", build::kVersion);
    o.Filters = {{"ZIP 压缩包", "*.zip"}};
    o.CanCreateDirectories = true;
    auto prompt = d_.dialogs->SaveFile(o);
    auto choice = TL_TRY(PromptSingleFile(*prompt));
    if (choice.Cancelled) return ConnectorSkillResult{true, ""};
    std::string path = choice.Path;
    if (!EndsWithZip(path)) path += ".zip";
    const std::string bytes = TL_TRY(SkillArchive());
    if (auto st = platform::fs::WriteFileAtomic(path, bytes, platform::fs::FileMode::Shared); !st)
        return Fail(Error::Wrap("保存技能文件失败", st.error()));
    d_.log->Info("连接器技能已导出", {{"path", path}});
    return ConnectorSkillResult{false, path};
}

Result<void> ConnectorController::CopyText(std::string text) const {
    TL_CHECK(ensureManager());
    platform::shell::Clipboard* cb = d_.clipboard ? d_.clipboard() : nullptr;
    if (cb == nullptr) return Fail(service::ErrAppNotReady);
    if (auto st = cb->SetText(text); !st) {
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
