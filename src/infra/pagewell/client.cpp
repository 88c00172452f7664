/*
 * Turns a document conversion or an engine probe into one run of the pagewell child process, and
 * that run's output into a Result. Convert and Probe both begin with Executable(), which settles
 * the program path, then call the injected runner under a context with a time limit. Convert
 * weighs the outcome in a fixed order: the context first, then the JSON record, then the exit
 * code. Probe has no such fallback, so a failed run or an unreadable answer is its error. Settings
 * are read through cfg_ during each call, and the client stores no results between calls.
 */
#include "infra/pagewell/client.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "infra/docproc/errors.h"
#include "infra/sysinfo/paths.h"
#include "platform/process/find_on_path.h"

namespace tellam::infra::pagewell {
namespace fs = std::filesystem;
using docproc::ConversionError;

namespace {

// Stands in when the timeout setting is zero or negative, or when there is no config.
constexpr auto kDefaultTimeout = std::chrono::seconds(60);
// pagewell ends itself at T; this is the margin before the client kills it.
constexpr auto kKillMargin = std::chrono::seconds(15);
// Fixed, unlike the conversion limit: no setting changes it, and it is not passed to the program
// as an argument.
constexpr auto kProbeTimeout = std::chrono::seconds(30);
constexpr std::size_t kDetailMax = 160;
constexpr const char* kProgram = "pagewell";
const char* const kTimeoutMessage = "Word/Excel 转换超时，请检查文件是否弹出了需要确认的对话框";

// The error_code overload makes a missing or unreadable path count as false instead of throwing.
// Symbolic links are followed, so a link to a regular file passes.
bool IsRegularFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

Result<fs::path> OwnPath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return Fail(Error::FromErrno("读取程序路径", ec.value()));
    return p;
}

// The first JSON value of a program's output, from its first "{" on.
Result<nlohmann::json> decodeJSON(std::string_view output) {
    // Output made only of blanks becomes empty here and is reported as missing JSON, not as a
    // parse error.
    std::string text = base::TrimSpace(output);
    // Text without a brace is left whole for the parser, so a bare array or number can still
    // decode. Callers therefore check for an object themselves.
    if (const auto brace = text.find('{'); brace != std::string::npos && brace > 0) text.erase(0, brace);
    if (text.empty()) return Fail(Error::New("没有 JSON 输出"));
    // Stream extraction stops after the first complete value, so `{"ok":true} trailing` decodes.
    // nlohmann::json::parse on the whole string would reject the trailing text.
    std::istringstream in(text);
    nlohmann::json j;
    try {
        in >> j;
    } catch (const nlohmann::json::exception& e) {
        return Fail(Error::WithDetail("JSON 输出无法解析", e.what()));
    }
    return j;
}

// Reads a text key into `out`; false when the key is there with another type.
bool TextKey(const nlohmann::json& j, const char* key, std::string& out) {
    // A missing or null key leaves `out` untouched, so the value the caller put there stands.
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

struct ConvertRecord {
    bool ok = false;
    std::string code, stage, engine, engineName, engineVersion, message, detail;
};

// An empty optional means there is no usable record and sends Convert to the exit code. One field
// of the wrong type discards the whole record, while a missing "ok" counts as false.
std::optional<ConvertRecord> decodeConvertResult(std::string_view output) {
    auto j = decodeJSON(output);
    if (!j || !j->is_object()) return std::nullopt;
    ConvertRecord r;
    if (const auto it = j->find("ok"); it != j->end() && !it->is_null()) {
        if (!it->is_boolean()) return std::nullopt;
        r.ok = it->get<bool>();
    }
    const bool typed = TextKey(*j, "code", r.code) && TextKey(*j, "stage", r.stage) &&
                       TextKey(*j, "engine", r.engine) && TextKey(*j, "engineName", r.engineName) &&
                       TextKey(*j, "engineVersion", r.engineVersion) && TextKey(*j, "message", r.message) &&
                       TextKey(*j, "detail", r.detail);
    if (!typed) return std::nullopt;
    return r;
}

// Used only when no record could be read. The exit codes tested here must match those in
// messageFromExit, or the code and the message of one error would disagree.
std::string codeFromExit(int exitCode) {
    if (exitCode == 3) return "office_engine_missing";
    if (exitCode == 6) return "office_timeout";
    return "office_convert_failed";
}

std::string messageFromExit(int exitCode) {
    if (exitCode == 3) return "未检测到可用的 Word/Excel 或 WPS，暂时无法打印该文件";
    if (exitCode == 6) return kTimeoutMessage;
    return "Word/Excel 转换失败";
}

// Wraps the parts in the general Error type. Callers get the code and stage back with
// As<ConversionError>().
Error Conversion(std::string code, std::string stage, std::string message, std::string detail,
                 std::optional<Error> cause) {
    return ConversionError{std::move(code), std::move(stage), std::move(message), std::move(detail), std::move(cause)}
        .ToError();
}

}  // namespace

std::string normalizeCode(std::string_view code) {
    static constexpr std::array<std::string_view, 6> kKnown{"office_busy",      "unsupported",
                                                             "office_timeout",   "office_encrypted",
                                                             "office_convert_failed", "office_engine_missing"};
    // The match is exact and case-sensitive. An unknown or empty code becomes the general failure,
    // so callers see only these six values.
    for (auto k : kKnown) {
        if (k == code) return std::string(code);
    }
    return "office_convert_failed";
}

std::string tailDetail(std::string_view stderrText) {
    // Trimming comes first because a final newline would otherwise make the last line empty:
    // "one\r\ntwo\n" becomes "one\r\ntwo", and the cut after the last break gives "two".
    const std::string t = base::TrimSpace(stderrText);
    if (t.empty()) return {};
    const auto nl = t.find_last_of("\r\n");
    std::string last = nl == std::string::npos ? t : t.substr(nl + 1);
    if (last.size() > kDetailMax) last.resize(kDetailMax);
    return last;
}

Client::Client(std::shared_ptr<config::Config> cfg, runner run, executableFn executable)
    : cfg_(std::move(cfg)), run_(std::move(run)), executable_(std::move(executable)) {}

std::shared_ptr<Client> NewClient(std::shared_ptr<config::Config> cfg) {
    return std::make_shared<Client>(
        std::move(cfg),
        [](const base::Context& ctx, const fs::path& program, const std::vector<std::string>& args) {
            return platform::process::Run(ctx, program, args);
        },
        &OwnPath);
}

std::string Client::configuredPath() const {
    return cfg_ ? base::TrimSpace(cfg_->Get(config::keys::PrintJobPagewellPath)) : std::string();
}

std::string Client::enginePreference() const {
    const std::string v = cfg_ ? base::TrimSpace(cfg_->Get(config::keys::PrintJobOfficeEngine)) : std::string();
    // Compared after trimming but with case kept: " wps " selects wps, while "WPS" falls back to
    // auto.
    return v == "ms-office" || v == "wps" ? v : "auto";
}

std::chrono::seconds Client::timeout() const {
    const int64_t s = cfg_ ? cfg_->Get(config::keys::PrintJobOfficeTimeoutSeconds) : 0;
    return s <= 0 ? kDefaultTimeout : std::chrono::seconds(s);
}

Result<fs::path> Client::Executable() {
    std::optional<fs::path> own;
    // Failing to learn the program's own path is not an error here; it only drops the two
    // candidates beside it.
    if (executable_) {
        if (auto p = executable_()) own = *p;
    }
    // A configured path is final. If it names no regular file the search stops with an error, even
    // when another copy could be found.
    if (const std::string configured = configuredPath(); !configured.empty()) {
        if (IsRegularFile(configured)) return fs::path(configured);
        return Fail(Error::New("配置的转换助手路径不存在：" + configured));
    }
    // The order is the priority: the tools folder beside the main program, its own folder, the
    // data folder's tools, and after these PATH.
    std::vector<fs::path> candidates;
    if (own) {
        candidates.push_back(own->parent_path() / "tools" / kProgram);
        candidates.push_back(own->parent_path() / kProgram);
    }
    if (!sysinfo::ConfigDir().empty()) candidates.push_back(sysinfo::DataDir() / "tools" / kProgram);
    for (const auto& c : candidates) {
        if (IsRegularFile(c)) return c;
    }
    // getenv returns null when PATH is unset; an empty string is passed on in its place.
    const char* path = std::getenv("PATH");
    if (auto found = platform::process::FindOnPath(kProgram, path ? path : "")) return *found;
    return Fail(Error::New("未找到 pagewell，请重新安装程序"));
}

Result<docproc::ConversionResult> Client::Convert(const base::Context& ctx, const fs::path& input,
                                                  const fs::path& output) {
    auto exe = Executable();
    if (!exe) {
        return Fail(Conversion("office_engine_missing", "engine", "未检测到 Word/Excel 转换助手，请重新安装程序", "",
                               exe.error()));
    }
    // Read once, so the program's own limit and the client's deadline come from the same value:
    // with 60, pagewell gets "--timeout 60" and the context 75 seconds.
    const std::chrono::seconds t = timeout();
    const base::Context runCtx = ctx.WithTimeout(t + kKillMargin);
    const std::vector<std::string> args = {"convert",  "--input", input.string(),   "--output", output.string(),
                                           "--engine", enginePreference(), "--timeout", std::to_string(t.count())};
    const platform::process::RunOutcome ran = run_(runCtx, *exe, args);

    // The end of the context outweighs anything the program wrote: a record
    // that arrives after the deadline answers a question nobody waits for.
    if (const auto deadline = runCtx.Deadline(); deadline && base::Context::Clock::now() >= *deadline) {
        // The clock can pass the deadline before Err() reports it, so the deadline error is filled
        // in when Err() is still empty.
        return Fail(Conversion("office_timeout", "export", kTimeoutMessage, "", runCtx.Err().value_or(base::ErrDeadlineExceeded)));
    }
    if (const auto ended = runCtx.Err()) {
        if (ended->Is(base::ErrDeadlineExceeded))
            return Fail(Conversion("office_timeout", "export", kTimeoutMessage, "", *ended));
        // Cancellation shares its code with ordinary failures; the message and the cause tell it
        // apart.
        return Fail(Conversion("office_convert_failed", "export", "Word/Excel 转换已取消", "", *ended));
    }
    // A readable record outranks both the exit code and a runner failure: ok=true is a success
    // whatever the exit code, and ok=false is a failure even after exit 0.
    if (const auto record = decodeConvertResult(ran.Result.Stdout)) {
        if (record->ok) return docproc::ConversionResult{record->engine, record->engineName, record->engineVersion};
        return Fail(Conversion(normalizeCode(record->code), record->stage, record->message, record->detail, ran.Failure));
    }
    const int code = ran.Result.ExitCode;
    return Fail(Conversion(codeFromExit(code), "convert", messageFromExit(code), tailDetail(ran.Result.Stderr),
                           ran.Failure));
}

// Unlike Convert, this returns a runner failure before looking at the output. The answer's "ok"
// field is not consulted, only its "probes" list.
Result<std::vector<docproc::EngineStatus>> Client::Probe(const base::Context& ctx, docproc::ProbeMode mode) {
    auto exe = Executable();
    if (!exe) return Fail(exe.error());
    std::vector<std::string> args = {"probe"};
    if (mode == docproc::ProbeMode::Quick) args.push_back("--quick");
    const platform::process::RunOutcome ran = run_(ctx.WithTimeout(kProbeTimeout), *exe, args);
    if (ran.Failure) return Fail(*ran.Failure);
    auto j = decodeJSON(ran.Result.Stdout);
    if (!j) return Fail(Error::Wrap("解析转换引擎探测结果失败", j.error()));
    std::vector<docproc::EngineStatus> rows;
    // For a value that is not an object, end() stands for "not found", so both cases share the
    // check below.
    const auto probes = j->is_object() ? j->find("probes") : j->end();
    if (probes == j->end() || !probes->is_array())
        return Fail(Error::Wrap("解析转换引擎探测结果失败", Error::New("缺少 probes 列表")));
    // One malformed row fails the whole probe; no partial list is returned.
    for (const auto& p : *probes) {
        if (!p.is_object()) return Fail(Error::Wrap("解析转换引擎探测结果失败", Error::New("probes 的行不是对象")));
        docproc::EngineStatus row;
        bool typed = TextKey(p, "kind", row.Kind) && TextKey(p, "engine", row.Engine) &&
                     TextKey(p, "progId", row.ProgID) && TextKey(p, "name", row.Name) &&
                     TextKey(p, "version", row.Version) && TextKey(p, "error", row.Error);
        // A missing or null "available" keeps the row's default, and another type marks the row as
        // mistyped.
        if (const auto it = p.find("available"); it != p.end() && !it->is_null()) {
            typed = typed && it->is_boolean();
            if (it->is_boolean()) row.Available = it->get<bool>();
        }
        if (!typed) return Fail(Error::Wrap("解析转换引擎探测结果失败", Error::New("probes 的字段类型不符")));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tellam::infra::pagewell
