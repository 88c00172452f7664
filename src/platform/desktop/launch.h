#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/process/find_on_path.h"

// Starting other programs. Nothing here goes through a shell: programs are
// started from an argument vector, so no text from a desktop entry or the
// environment can become a command.
namespace tellam::platform::desktop {

// Starts `argv` (argv[0] a path) detached from the program: in a session of
// its own, its working folder `workdir`, not waited for. Fails when the
// program could not be executed.
[[nodiscard]] Status StartDetached(const std::vector<std::string>& argv, const std::filesystem::path& workdir);

// The search of the executable path lives with the process runner.
using process::FindOnPath;

// What a desktop entry file says, as GIO reads it.
struct DesktopEntry {
    std::filesystem::path file;
    std::string name;                    // Name, localised as GIO picks it
    std::vector<std::string> exec;       // Exec split into arguments, field codes left out
    std::vector<std::string> mimeTypes;  // MimeType
};

// The entry, or nothing for a file that is no usable application entry
// (hidden, for another desktop, broken).
std::optional<DesktopEntry> ReadDesktopEntry(const std::filesystem::path& file);

// Launches the entry through GIO's desktop-entry launcher, with `uri` as its
// one argument when not empty.
[[nodiscard]] Status LaunchDesktopEntry(const std::filesystem::path& file, std::string_view uri = {});

}  // namespace tellam::platform::desktop
