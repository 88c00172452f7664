#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/client_desktop.h"
#include "platform/desktop/fake_window_system.h"

namespace tellam::platform::desktop {

// Other programs' windows, the keyboard and the clipboard in memory, for
// tests. Key events go to the active window of the fake window system it is
// built on, as a real keyboard's would: Ctrl+V there pastes the clipboard's
// text into that window, which keeps everything pasted into it.
class FakeClientDesktop final : public ClientDesktop, public Clipboard {
public:
    explicit FakeClientDesktop(std::shared_ptr<FakeWindowSystem> windows) : windows_(std::move(windows)) {}

    void SetProcesses(std::vector<ProcessEntry> processes);
    // The windows in stacking order, top first, withdrawn ones included (they
    // are listed only for the processes asked for). Each is also added to the
    // window system, visible as given.
    void SetWindows(std::vector<TopLevelWindow> windows);
    // The next enumeration, or the next process read, fails.
    void FailProcesses(bool fail);
    void FailWindows(bool fail);
    // Key events fail from the `n`-th one on (1 = the next); 0 = never.
    void FailKeysFrom(int n);
    // Runs before every key event is handled (to let another thread in).
    void OnKey(std::function<void(Key, bool)> hook);

    // "Ctrl+", "V+", "V-", …, in order.
    std::vector<std::string> Keys() const;
    // Keys held down now.
    std::set<Key> Held() const;
    // Every text pasted into the window, in order.
    std::vector<std::string> Pasted(WindowId id) const;
    // Pastes that arrived while no window was active, or the active one was
    // not among the windows.
    std::vector<std::string> PastedElsewhere() const;
    std::string ClipboardText() const;

    Result<std::vector<ProcessEntry>> Processes() override;
    Result<std::vector<TopLevelWindow>> TopLevelWindows(const std::vector<std::uint32_t>& withdrawnOf) override;
    Status SendKey(Key key, bool down) override;
    Status SetText(std::string text) override;
    bool WaitServed(std::chrono::milliseconds timeout) override;

private:
    std::shared_ptr<FakeWindowSystem> windows_;
    mutable std::mutex mu_;
    std::vector<ProcessEntry> processes_;
    std::vector<TopLevelWindow> tops_;
    bool failProcesses_ = false;
    bool failWindows_ = false;
    int failKeysFrom_ = 0;
    int keyCount_ = 0;
    std::function<void(Key, bool)> onKey_;
    std::vector<std::string> keys_;
    std::set<Key> held_;
    std::map<WindowId, std::vector<std::string>> pasted_;
    std::vector<std::string> elsewhere_;
    std::string clipboard_;
    bool served_ = false;
};

}  // namespace tellam::platform::desktop
