// The office engine of this platform: LibreOffice, run headless once per
// conversion with a profile of its own, so that it never meets the user's
// open office (no "office_busy" here) and never reads the user's settings.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>

#include "pagewell/compound_file.h"
#include "pagewell/engine.h"
#include "pagewell/extension.h"

namespace tellam::pagewell {
namespace fs = std::filesystem;
namespace {

constexpr const char* kDisplayName = "LibreOffice";
constexpr const char* kFallbackSoffice = "/usr/lib/libreoffice/program/soffice";
constexpr const char* kEngineMissing = "未检测到可用的 Microsoft Office 或 WPS";
constexpr const char* kOpenFailed = "无法打开文档（可能已损坏或被占用）";

// The settings every run starts from. Documents come from outside: no macro
// runs, no link or remote picture is fetched, and formulas keep the values
// stored with them instead of being recalculated (which would call
// WEBSERVICE() and external references).
constexpr const char* kRegistryModifications = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="BlockUntrustedRefererLinks" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Writer/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>1</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>1</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>1</value></prop></item>
)";

// The profile's settings for an office program of `version` ("7.4.7.2"). A
// profile that has not yet met the program's version makes it run its
// graphics self-tests at the start (seconds of drawing, two thirds of a
// short conversion); each run's profile is new, so it says that it has met
// this version ("7.4") already. Without a version it says nothing of it.
std::string RegistryModifications(const std::string& version) {
    std::string xcu = kRegistryModifications;
    const auto first = version.find('.');
    const auto second = first == std::string::npos ? first : version.find('.', first + 1);
    const std::string majorMinor = version.substr(0, second);
    const bool wellFormed = first != std::string::npos && first > 0 && majorMinor.size() > first + 1 &&
                            majorMinor.find_first_not_of("0123456789.") == std::string::npos;
    if (wellFormed) {
        xcu += R"(<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>)" +
               majorMinor + "</value></prop></item>\n";
    }
    return xcu + "</oor:items>\n";
}

bool IsExecutableFile(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// `soffice` on the search path, else where Debian puts it.
std::optional<fs::path> FindSoffice() {
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        while (true) {
            const auto colon = rest.find(':');
            const std::string_view dir = rest.substr(0, colon);
            if (!dir.empty()) {
                const fs::path candidate = fs::path(std::string(dir)) / "soffice";
                if (IsExecutableFile(candidate)) return candidate;
            }
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    if (IsExecutableFile(kFallbackSoffice)) return fs::path(kFallbackSoffice);
    return std::nullopt;
}

// A file URL of an absolute path, every byte outside the unreserved set
// percent-encoded (the slashes between names stay).
std::string FileURL(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) abs = p;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : abs.string()) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (unreserved) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

std::string LastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    const auto nl = t.find_last_of("\r\n");
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

// "LibreOffice 7.4.7.2 40(Build:2)" gives "7.4.7.2".
std::string VersionFrom(const std::string& output) {
    const auto at = output.find(kDisplayName);
    if (at == std::string::npos) return {};
    std::size_t b = at + std::strlen(kDisplayName);
    while (b < output.size() && output[b] == ' ') ++b;
    std::size_t e = b;
    while (e < output.size() && !std::isspace(static_cast<unsigned char>(output[e]))) ++e;
    return output.substr(b, e - b);
}

std::vector<std::string> BaseArgs(const fs::path& soffice, const fs::path& profile) {
    return {soffice.string(), "--headless",  "--norestore", "--nologo", "--nolockcheck", "--nodefault",
            "-env:UserInstallation=" + FileURL(profile)};
}

// A private folder "<prefix>XXXXXX" in `dir`, or the reason it failed.
std::variant<fs::path, std::string> MakeTempDir(const fs::path& dir, const std::string& prefix) {
    std::string tmpl = (dir / (prefix + "XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) return tmpl + ": " + std::strerror(errno);
    return fs::path(tmpl);
}

std::string ErrnoText(const std::string& what, int e) { return what + ": " + std::strerror(e); }

// Moves the finished PDF onto `output`; across file systems by a copy beside
// the output and a rename, so the output appears whole or not at all.
std::optional<std::string> MovePDF(const fs::path& from, const fs::path& output) {
    if (::rename(from.c_str(), output.c_str()) == 0) return std::nullopt;
    if (errno != EXDEV) return ErrnoText("rename " + output.string(), errno);
    const fs::path tmp = output.string() + ".pagewell-tmp";
    std::error_code ec;
    fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return "copy " + tmp.string() + ": " + ec.message();
    }
    if (::rename(tmp.c_str(), output.c_str()) != 0) {
        const int e = errno;
        fs::remove(tmp, ec);
        return ErrnoText("rename " + output.string(), e);
    }
    return std::nullopt;
}

class loEngine final : public engineHandle {
public:
    loEngine(engineKind kind, fs::path soffice) : kind_(std::move(kind)), soffice_(std::move(soffice)) {}

    void Close() override { state_.RemoveFolders(); }

    std::optional<engineError> Convert(const std::string& input, const std::string& output,
                                       const std::function<void()>& converting) override {
        ::unlink(output.c_str());
        if (auto refused = CheckInput(input)) return refused;

        const fs::path outPath(output);
        const fs::path besideOutput = outPath.has_parent_path() ? outPath.parent_path() : fs::path(".");
        auto profile = MakeTempDir(besideOutput, ".pagewell-profile-");
        if (auto* why = std::get_if<std::string>(&profile)) return ExportFailure("无法创建临时目录", *why);
        state_.AddFolder(std::get<fs::path>(profile));
        auto outdir = MakeTempDir(besideOutput, ".pagewell-out-");
        if (auto* why = std::get_if<std::string>(&outdir)) {
            state_.RemoveFolders();
            return ExportFailure("无法创建临时目录", *why);
        }
        state_.AddFolder(std::get<fs::path>(outdir));
        auto result = ConvertIn(input, outPath, std::get<fs::path>(profile), std::get<fs::path>(outdir), converting);
        state_.RemoveFolders();
        return result;
    }

    std::string DisplayName() const override { return kDisplayName; }

    void Kill() override {
        state_.KillGroup();
        state_.RemoveFolders();
    }

    void Forward(int sig) override { state_.SignalGroup(sig); }
    bool Ended() override { return state_.GroupGone(); }

    std::string Name() const override { return "lo-" + kind_; }

    std::string Version() const override {
        std::lock_guard lock(mu_);
        return version_;
    }

private:
    // Refuses, before LibreOffice starts, what it must not see: a file that
    // cannot be read, an encrypted document, and content that contradicts
    // the extension (LibreOffice would pick its importer by the content, and
    // a web page named ".docx" would then be read as one).
    std::optional<engineError> CheckInput(const std::string& input) const {
        const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return mapOpenError(ErrnoText("open " + input, errno), "open");
        unsigned char head[8] = {};
        const ssize_t n = ::read(fd, head, sizeof head);
        ::close(fd);
        const std::string ext = lowerExt(input);
        const bool zip = n >= 4 && head[0] == 0x50 && head[1] == 0x4B && head[2] == 0x03 && head[3] == 0x04;
        const bool compound = n == 8 && std::memcmp(head, kCompoundSignature, 8) == 0;
        const bool rtf = n >= 5 && std::memcmp(head, "{\\rtf", 5) == 0;
        if (compound && IsEncryptedDocument(input, ext)) {
            return engineError{"office_encrypted", "open", "文档已加密或需要密码", "文档受密码保护（" + ext + "）", ""};
        }
        bool fits = false;
        if (ext == ".docx" || ext == ".docm" || ext == ".xlsx" || ext == ".xlsm") fits = zip;
        else if (ext == ".doc") fits = compound || rtf;
        else if (ext == ".xls") fits = compound;
        else if (ext == ".rtf") fits = rtf;
        if (!fits) return engineError{"office_convert_failed", "open", kOpenFailed, "文件内容与扩展名 " + ext + " 不符", ""};
        return std::nullopt;
    }

    std::optional<engineError> ConvertIn(const std::string& input, const fs::path& output, const fs::path& profile,
                                         const fs::path& outdir, const std::function<void()>& converting) {
        // The version first: the profile's settings name it.
        std::vector<std::string> versionArgs = BaseArgs(soffice_, profile);
        versionArgs.push_back("--version");
        ChildOutcome v = RunChild(versionArgs, state_);
        std::string version = v.started ? VersionFrom(v.output) : std::string();
        {
            std::lock_guard lock(mu_);
            version_ = version;
        }

        std::error_code ec;
        fs::create_directories(profile / "user", ec);
        std::ofstream xcu(profile / "user" / "registrymodifications.xcu", std::ios::binary);
        xcu << RegistryModifications(version);
        xcu.close();
        if (ec || !xcu) return ExportFailure("无法准备转换配置", "registrymodifications.xcu: " + (ec ? ec.message() : std::string("write failed")));

        converting();
        std::vector<std::string> args = BaseArgs(soffice_, profile);
        args.push_back("--convert-to");
        args.push_back(kind_ == "excel" ? "pdf:calc_pdf_Export" : "pdf:writer_pdf_Export");
        args.push_back("--outdir");
        args.push_back(outdir.string());
        args.push_back(FileURL(input));
        ChildOutcome run = RunChild(args, state_);
        if (!run.started) {
            return engineError{"office_convert_failed", "export", "无法启动 LibreOffice", run.startError, ""};
        }
        for (const auto& e : fs::directory_iterator(outdir, ec)) {
            if (e.path().extension() != ".pdf" || !e.is_regular_file(ec)) continue;
            if (auto why = MovePDF(e.path(), output)) return ExportFailure("导出 PDF 失败", *why);
            return std::nullopt;
        }
        // No PDF: a load failure is told apart from the rest by what the
        // office program said.
        if (run.output.find("could not be loaded") != std::string::npos) {
            return mapOpenError(LastLine(run.output), "open");
        }
        return std::nullopt;  // the missing PDF is reported by the caller
    }

    engineError ExportFailure(const std::string& message, const std::string& detail) const {
        return engineError{"office_convert_failed", "export", message, detail, ""};
    }

    engineKind kind_;
    fs::path soffice_;
    RunState state_;
    mutable std::mutex mu_;
    std::string version_;
};

}  // namespace

engineError mapOpenError(const std::string& text, const std::string& stage) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool locked = lower.find("password") != std::string::npos || lower.find("encrypted") != std::string::npos ||
                        text.find("密码") != std::string::npos || text.find("加密") != std::string::npos;
    if (locked) return engineError{"office_encrypted", stage, "文档已加密或需要密码", text, text};
    return engineError{"office_convert_failed", stage, kOpenFailed, text, text};
}

std::variant<std::unique_ptr<engineHandle>, engineError> newEngine(const engineKind& kind, const std::string& engine) {
    if (engine == "ms-office" || engine == "wps") {
        return engineError{"office_engine_missing", "engine", kEngineMissing,
                           "本机只有 LibreOffice 可以转换，请使用 --engine auto", ""};
    }
    auto soffice = FindSoffice();
    if (!soffice) {
        return engineError{"office_engine_missing", "engine", "未检测到可用的 LibreOffice",
                           std::string("soffice 不在搜索路径中，也不在 ").append(kFallbackSoffice), ""};
    }
    return std::unique_ptr<engineHandle>(std::make_unique<loEngine>(kind, *soffice));
}

std::vector<engineProbe> probeEngines(bool quick) {
    std::vector<engineProbe> rows;
    // The automation classes of Windows office suites: never registered on
    // this platform.
    for (const auto& [kind, progId] : {std::pair{"word", "Word.Application"}, std::pair{"word", "KWPS.Application"},
                                       std::pair{"excel", "Excel.Application"}, std::pair{"excel", "KET.Application"}}) {
        rows.push_back(engineProbe{kind, progId, "", false, "", "", "未注册"});
    }
    const auto soffice = FindSoffice();
    std::string version;
    std::string failure = soffice ? "" : "未找到 soffice";
    if (soffice && !quick) {
        std::error_code ec;
        auto profile = MakeTempDir(fs::temp_directory_path(ec), "pagewell-probe-");
        if (auto* why = std::get_if<std::string>(&profile)) {
            failure = *why;
        } else {
            RunState state;
            state.AddFolder(std::get<fs::path>(profile));
            std::vector<std::string> args = BaseArgs(*soffice, std::get<fs::path>(profile));
            args.push_back("--version");
            ChildOutcome v = RunChild(args, state);
            state.RemoveFolders();
            version = VersionFrom(v.output);
            if (!v.started) failure = v.startError;
            else if (version.empty()) failure = "soffice --version: " + LastLine(v.output);
        }
    }
    for (const char* kind : {"word", "excel"}) {
        engineProbe row{kind, "soffice", "", failure.empty(), "", "", failure};
        if (!quick && failure.empty()) {
            row.engine = std::string("lo-") + kind;
            row.name = kDisplayName;
            row.version = version;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tellam::pagewell
