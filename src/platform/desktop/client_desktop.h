#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/desktop/window_system.h"

namespace tellam::platform::desktop {

// One running process as /proc shows it.
struct ProcessEntry {
    std::uint32_t pid = 0;
    std::string comm;   // /proc/<pid>/comm: the kernel's short name (at most 15 bytes)
    std::string argv0;  // the first element of /proc/<pid>/cmdline
};

// Whether the process runs the executable `name`, told from its short name
// and from the last element of argv[0] (split at '/' or '\\', as a Windows
// program under Wine shows its path), ignoring ASCII case.
bool ProcessRuns(const ProcessEntry& p, std::string_view name);

// Every process under `procRoot`, in ascending pid order. A process that ends
// while it is read is left out; a folder that cannot be listed is an error.
[[nodiscard]] Result<std::vector<ProcessEntry>> ReadProcesses(const std::filesystem::path& procRoot = "/proc");

// A top-level window of another program, as one enumeration saw it.
struct TopLevelWindow {
    WindowId handle = 0;
    std::uint32_t pid = 0;                // _NET_WM_PID, 0 when the window does not say
    std::vector<std::string> wmClass;     // WM_CLASS: instance name, then class name
    std::string title;                    // _NET_WM_NAME, else WM_NAME
    bool visible = false;                 // viewable, or minimised
    bool managed = false;                 // an application window, not a menu, tooltip or helper
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The keys the program types into other programs.
enum class Key { Control, Alt, V, W };

// What the program may see of, and do to, other programs' windows: the
// process list, the top-level windows and synthetic key events (which go to
// whichever window has the keyboard focus). Safe to use from several threads.
class ClientDesktop {
public:
    virtual ~ClientDesktop() = default;

    [[nodiscard]] virtual Result<std::vector<ProcessEntry>> Processes() = 0;

    // The top-level windows in stacking order, top first. Windows that are
    // withdrawn (unmapped, not iconic: a main window hidden in the tray) are
    // added after them, invisible, for the processes in `withdrawnOf` only,
    // since a program keeps many withdrawn helper windows.
    [[nodiscard]] virtual Result<std::vector<TopLevelWindow>> TopLevelWindows(
        const std::vector<std::uint32_t>& withdrawnOf) = 0;

    // One key event: pressed (`down`) or released.
    [[nodiscard]] virtual Status SendKey(Key key, bool down) = 0;
};

// The CLIPBOARD selection, held by the program for a text it offers.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Offers `text` until another program takes the clipboard.
    [[nodiscard]] virtual Status SetText(std::string text) = 0;
    // Whether a program has fetched the text set last, waiting up to
    // `timeout` for one to do so. A program fetches the clipboard only when
    // it pastes, so this tells when a paste has taken the text.
    virtual bool WaitServed(std::chrono::milliseconds timeout) = 0;
};

// The failure of a key event the X server refused.
inline const Error ErrKeyEventRefused = Error::New("按键事件被拒绝");

}  // namespace tellam::platform::desktop
