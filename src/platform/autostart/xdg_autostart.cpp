/*
 * Turns autostart on and off by writing or deleting one desktop entry file, and reads that file
 * back to tell whether it is on. Enable, Disable and Enabled each work out the path afresh through
 * EntryPath, so a changed environment takes effect at the next call. Enable builds the Exec value
 * in two layers: QuoteExecArg quotes the path for the command line, then ExecLine escapes the
 * whole for the file.
 */
#include "platform/autostart/xdg_autostart.h"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "platform/fs/atomic_file.h"

namespace tellam::platform::autostart {

namespace {

Result<std::filesystem::path> OwnExecutable() {
    std::error_code ec;
    auto p = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return Fail(Error::FromErrno("readlink /proc/self/exe", ec.value()));
    return p;
}

}  // namespace

std::string QuoteExecArg(std::string_view arg) {
    // An empty argument needs quotes as well, or it would vanish from the command line.
    bool needs = arg.empty();
    for (char c : arg) {
        // Reserved characters of the desktop entry specification.
        if (std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos) needs = true;
    }
    std::string out;
    if (needs) out.push_back('"');
    for (char c : arg) {
        // These four are also in the reserved set above, so a backslash is added only inside
        // quotes.
        if (needs && (c == '"' || c == '`' || c == '$' || c == '\\')) out.push_back('\\');
        // A single "%" starts a field code in an Exec line, so a literal one is doubled, quoted or
        // not.
        if (c == '%') out.push_back('%');
        out.push_back(c);
    }
    if (needs) out.push_back('"');
    return out;
}

std::string ExecLine(const std::filesystem::path& exe, bool hidden) {
    std::string value = QuoteExecArg(exe.string());
    // Added after the quoting, so that it stays an argument of its own.
    if (hidden) value += " --hidden";
    // The desktop file's string rules come on top: a backslash is written twice.
    std::string escaped;
    // For /opt/a\b the quoting has already made two backslashes of the one; this loop makes them
    // four.
    for (char c : value) {
        if (c == '\\') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

XdgAutostart::XdgAutostart(XdgAutostartOptions opts) : opts_(std::move(opts)) {}

Result<std::filesystem::path> XdgAutostart::EntryPath() const {
    std::filesystem::path folder = opts_.folder;
    if (folder.empty()) {
        // A relative or empty XDG_CONFIG_HOME is passed over, and HOME is tried next under the
        // same rule.
        if (const char* x = std::getenv("XDG_CONFIG_HOME"); x != nullptr && x[0] == '/') {
            folder = std::filesystem::path(x) / "autostart";
        } else if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
            folder = std::filesystem::path(h) / ".config" / "autostart";
        } else {
            return Fail(ErrUnsupported);
        }
    }
    return folder / (opts_.appName + ".desktop");
}

Status XdgAutostart::Enable(bool hidden) {
    auto path = TL_TRY(EntryPath());
    std::filesystem::path exe = opts_.executable;
    if (exe.empty()) {
        auto own = OwnExecutable();
        if (!own) return Fail(Error::Wrap("autostart: get executable path", own.error()));
        exe = *own;
    }
    std::string name = opts_.displayName.empty() ? opts_.appName : opts_.displayName;
    // A line break would end the Name line, and the rest of the name would be read as further
    // lines of the entry.
    for (char& c : name) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::string entry = fmt::format(
        "[Desktop Entry]\nType=Application\nName={}\nExec={}\nTerminal=false\nX-GNOME-Autostart-enabled=true\n",
        name, ExecLine(exe, hidden));
    if (auto st = fs::EnsureDir(path.parent_path(), fs::DirMode::Shared); !st) {
        return Fail(Error::Wrap("autostart: write desktop entry", st.error()));
    }
    if (auto st = fs::WriteFileAtomic(path, entry, fs::FileMode::Shared); !st) {
        return Fail(Error::Wrap("autostart: write desktop entry", st.error()));
    }
    return Ok();
}

Status XdgAutostart::Disable() {
    auto path = TL_TRY(EntryPath());
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        return Fail(Error::Wrap("autostart: delete desktop entry", Error::FromErrno(path.string(), ec.value())));
    }
    return Ok();
}

Result<bool> XdgAutostart::Enabled() {
    auto path = TL_TRY(EntryPath());
    auto data = fs::ReadFile(path);
    if (!data) {
        // No file means switched off; any other read error is passed on instead of being taken for
        // "off".
        if (fs::IsNotFound(data.error())) return false;
        return Fail(data.error());
    }
    // An entry switched off by the desktop's own settings does not start.
    return data->find("\nHidden=true") == std::string::npos &&
           data->find("\nX-GNOME-Autostart-enabled=false") == std::string::npos;
}

}  // namespace tellam::platform::autostart
