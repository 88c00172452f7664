#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/autostart/autostart.h"

namespace tellam::platform::autostart {

struct XdgAutostartOptions {
    std::string appName = "tellam";  // the entry's file name: <appName>.desktop
    std::string displayName{};         // Name= of the entry; empty: appName
    // The program's own executable; empty: /proc/self/exe with links resolved.
    std::filesystem::path executable{};
    // The autostart folder; empty: $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
    std::filesystem::path folder{};
};

// Autostart through an XDG autostart entry, which desktop sessions start at
// login: <folder>/<appName>.desktop with an Exec line quoted by the desktop
// entry rules.
class XdgAutostart final : public Autostart {
public:
    explicit XdgAutostart(XdgAutostartOptions opts);

    [[nodiscard]] Status Enable(bool hidden) override;
    [[nodiscard]] Status Disable() override;
    [[nodiscard]] Result<bool> Enabled() override;

    // The entry's path, or ErrUnsupported when no folder can be worked out.
    [[nodiscard]] Result<std::filesystem::path> EntryPath() const;

private:
    XdgAutostartOptions opts_;
};

// One argument quoted for an Exec line: plain when it needs no quoting,
// otherwise in double quotes with `"`, `` ` ``, `$` and `\` escaped; "%" is
// doubled either way. The result is the Exec value before the desktop file's
// own string escaping (see ExecLine).
std::string QuoteExecArg(std::string_view arg);
// The Exec value for the executable and arguments, escaped for a desktop file.
std::string ExecLine(const std::filesystem::path& exe, bool hidden);

}  // namespace tellam::platform::autostart
