/*
 * Keeps the connector's switch, port and key in the configuration and brings the running endpoint
 * into line with them. Save and RegenerateToken follow the same path under one lock: settle the
 * key, write the configuration, apply it to the manager, then answer with fresh Settings. A failed
 * write stops that path before the endpoint is touched. Apart from this, ExportSkill packs the
 * embedded skill files into a zip and writes it to disk.
 */
#include "service/connector/connector_settings.h"

#include <fmt/format.h>

#include <cctype>

#include "base/assert.h"
#include "base/text.h"
#include "embedded/skill.h"
#include "infra/config/keys.h"
#include "infra/connector/skill_zip.h"
#include "platform/fs/atomic_file.h"
#include "tellam/build_info.h"

namespace tellam::service {

namespace keys = infra::config::keys;
namespace connector = infra::connector;

namespace {

// Both ends are allowed: 1024 and 65535 pass, 1023 and 65536 do not. The value is tested as
// int64_t, before a cast to int could change it.
bool ValidPort(int64_t port) { return port >= 1024 && port <= 65535; }

// Ignores case, so "skill.ZIP" counts as a zip name.
bool EndsWithZip(std::string_view path) {
    if (path.size() < 4) return false;
    std::string tail(path.substr(path.size() - 4));
    // tolower is undefined for negative values other than EOF, and bytes of a non-ASCII path can
    // be negative as plain char.
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".zip";
}

// The skill as the program carries it.
Result<std::string> SkillArchive() {
    std::vector<connector::SkillFile> files;
    for (const platform::shell::EmbeddedFile& f : embedded::kSkill) {
        std::string_view path = f.path;
        // Entry names in the archive are relative: "/a/b.md" becomes "a/b.md". Only one leading
        // slash is taken off.
        if (path.starts_with('/')) path.remove_prefix(1);
        files.push_back({path, f.data});
    }
    return connector::BuildSkillZip(files, build::kVersion);
}

}  // namespace

// The configuration and the manager are required. A missing log or key source gets a default, so
// the methods below call both without a check.
ConnectorSettingsService::ConnectorSettingsService(Deps deps) : d_(std::move(deps)) {
    TL_ASSERT(d_.config != nullptr && d_.manager != nullptr);
    if (!d_.log) d_.log = infra::logger::NewDiscard();
    if (!d_.generateToken) d_.generateToken = connector::GenerateToken;
}

// A stored port out of range is replaced in the answer only. The configuration keeps its value, so
// the warning comes again on each call.
int ConnectorSettingsService::configuredPort() const {
    const int64_t port = d_.config->Get(keys::ConnectorPort);
    if (ValidPort(port)) return static_cast<int>(port);
    d_.log->Warn("连接器端口配置非法，按默认端口处理",
                 {{"value", port}, {"fallback", connector::kDefaultPort}});
    return connector::kDefaultPort;
}

// Mixes stored settings with the manager's live status, so Enabled may be true while Running is
// false. It must not lock applyMu_: Save and RegenerateToken call it while holding that mutex,
// which cannot be locked twice by one thread.
ConnectorSettings ConnectorSettingsService::Settings() const {
    const int port = configuredPort();
    const std::string token = base::TrimSpace(d_.config->Get(keys::ConnectorToken));
    const connector::Status status = d_.manager->Status();
    const std::string endpoint = fmt::format("http://127.0.0.1:{}/mcp", port);
    return {
        .Enabled = d_.config->Get(keys::ConnectorEnabled),
        .Port = port,
        .Token = token,
        .Running = status.Running,
        .Endpoint = endpoint,
        .EndpointWithKey =
            token.empty() ? std::string() : endpoint + "?key=" + base::PercentEncode(token, true),
        .ErrorCode = status.ErrorCode,
        .LastError = status.LastError,
    };
}

Status ConnectorSettingsService::write(const std::vector<infra::config::Config::Assignment>& values) const {
    // The old values have to be read before SaveGroup, which changes the values in memory even
    // when it fails to write them.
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

Result<ConnectorSettings> ConnectorSettingsService::Save(const SaveConnectorSettingsRequest& req) const {
    std::lock_guard lock(applyMu_);
    std::string token = base::TrimSpace(d_.config->Get(keys::ConnectorToken));
    // A key of blanks only is trimmed to nothing and counts as missing. If no key can be made, the
    // call ends here with nothing written.
    if (token.empty()) token = TL_TRY(d_.generateToken());
    TL_CHECK(write({{keys::ConnectorEnabled, req.Enabled},
                    {keys::ConnectorPort, req.Port},
                    {keys::ConnectorToken, token}}));
    // Whether the endpoint came up is the answer's to tell, not a failure.
    d_.manager->Apply({req.Enabled, static_cast<int>(req.Port), token});
    // Read after Apply, so the answer carries the status and error of this very attempt.
    return Settings();
}

Result<ConnectorSettings> ConnectorSettingsService::RegenerateToken() const {
    std::lock_guard lock(applyMu_);
    const std::string token = TL_TRY(d_.generateToken());
    TL_CHECK(write({{keys::ConnectorToken, token}}));
    // The switch is passed on as stored, so renewing the key does not turn on a connector that is
    // off.
    d_.manager->Apply({d_.config->Get(keys::ConnectorEnabled), configuredPort(), token});
    d_.log->Info("连接器密钥已重新生成");
    return Settings();
}

Result<ConnectorSkillResult> ConnectorSettingsService::ExportSkill(std::string path) const {
    // "skill" becomes "skill.zip", and the result reports the path with the suffix. A name that
    // already ends in .zip stays as it is.
    if (!EndsWithZip(path)) path += ".zip";
    // The archive is complete in memory before the target is touched, so a failure to build it
    // leaves an existing file alone.
    const std::string bytes = TL_TRY(SkillArchive());
    if (auto st = platform::fs::WriteFileAtomic(path, bytes, platform::fs::FileMode::Shared); !st)
        return Fail(Error::Wrap("保存技能文件失败", st.error()));
    d_.log->Info("连接器技能已导出", {{"path", path}});
    return ConnectorSkillResult{.Canceled = false, .Path = path};
}

std::shared_ptr<ConnectorSettingsService> NewConnectorSettingsService(ConnectorSettingsService::Deps deps) {
    return std::make_shared<ConnectorSettingsService>(std::move(deps));
}

}  // namespace tellam::service
