#include "platform/desktop/wxchat.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "base/text.h"

namespace tellam::platform::desktop {
namespace {

// One enumeration at a time in the whole process: every Wxchat shares it, as
// the window system's own enumeration state would be shared.
std::mutex& EnumerationMu() {
    static std::mutex mu;
    return mu;
}

}  // namespace

const std::vector<WechatClientProfile>& WechatClientProfiles() {
    static const std::vector<WechatClientProfile> profiles = {
        {"windows-wine", {"Weixin.exe"}, {}, {"微信", "Weixin"}},
    };
    return profiles;
}

Wxchat::Wxchat(std::shared_ptr<ClientDesktop> desktop, std::shared_ptr<WindowSystem> windows,
               std::vector<WechatClientProfile> profiles)
    : desktop_(std::move(desktop)), windows_(std::move(windows)), profiles_(std::move(profiles)) {}

Result<std::vector<std::uint32_t>> Wxchat::ClientPids() const {
    auto procs = TL_TRY(desktop_->Processes());
    std::vector<std::uint32_t> out;
    for (const auto& p : procs) {
        for (const auto& prof : profiles_) {
            if (std::any_of(prof.executables.begin(), prof.executables.end(),
                            [&](std::string_view exe) { return ProcessRuns(p, exe); })) {
                out.push_back(p.pid);
                break;
            }
        }
    }
    return out;
}

bool Wxchat::Running() const {
    auto pids = ClientPids();
    return pids && !pids->empty();
}

Result<Wxchat::Enumerated> Wxchat::Enumerate() const {
    std::lock_guard lock(EnumerationMu());
    auto procs = TL_TRY(desktop_->Processes());
    Enumerated out;
    for (const auto& p : procs) {
        for (const auto& prof : profiles_) {
            if (std::any_of(prof.executables.begin(), prof.executables.end(),
                            [&](std::string_view exe) { return ProcessRuns(p, exe); })) {
                out.pids.push_back(p.pid);
                break;
            }
        }
    }
    if (out.pids.empty()) return out;
    auto all = TL_TRY(desktop_->TopLevelWindows(out.pids));
    for (auto& w : all)
        if (IsClientWindow(w, procs)) out.windows.push_back(std::move(w));
    return out;
}

bool Wxchat::IsClientWindow(const TopLevelWindow& w, const std::vector<ProcessEntry>& procs) const {
    if (!w.managed || w.pid == 0) return false;
    auto proc = std::find_if(procs.begin(), procs.end(), [&](const ProcessEntry& p) { return p.pid == w.pid; });
    if (proc == procs.end()) return false;
    for (const auto& prof : profiles_) {
        if (!std::any_of(prof.executables.begin(), prof.executables.end(),
                         [&](std::string_view exe) { return ProcessRuns(*proc, exe); }))
            continue;
        if (prof.windowClasses.empty()) return true;
        for (const auto& cls : w.wmClass)
            if (std::find(prof.windowClasses.begin(), prof.windowClasses.end(), cls) != prof.windowClasses.end())
                return true;
    }
    return false;
}

bool Wxchat::IsMainTitle(std::string_view trimmed) const {
    for (const auto& prof : profiles_)
        if (std::find(prof.mainTitles.begin(), prof.mainTitles.end(), trimmed) != prof.mainTitles.end()) return true;
    return false;
}

Result<WechatCapture> Wxchat::Capture() const {
    auto found = TL_TRY(Enumerate());
    WechatCapture out;
    out.running = !found.pids.empty();
    for (const auto& w : found.windows) {
        if (!w.visible) continue;
        std::string title = base::TrimSpace(w.title);
        if (title.empty() || IsMainTitle(title)) continue;
        out.chats.push_back({w.handle, std::move(title), true, w.width, w.height});
    }
    return out;
}

std::optional<ChatWindow> Wxchat::MainWindow() const {
    auto found = Enumerate();
    if (!found) return std::nullopt;
    const TopLevelWindow* best = nullptr;
    auto area = [](const TopLevelWindow& w) { return std::int64_t{w.width} * std::int64_t{w.height}; };
    for (const auto& w : found->windows) {
        if (!IsMainTitle(base::TrimSpace(w.title))) continue;
        if (best == nullptr || (w.visible && !best->visible) || (w.visible == best->visible && area(w) > area(*best)))
            best = &w;
    }
    if (best == nullptr) return std::nullopt;
    return ChatWindow{best->handle, best->title, best->visible, best->width, best->height};
}

std::optional<ChatWindow> Wxchat::FindFirst(const std::function<bool(std::string_view)>& test) const {
    if (!test) return std::nullopt;
    auto cap = Capture();
    if (!cap || !cap->running) return std::nullopt;
    for (auto& c : cap->chats)
        if (test(c.Title)) return std::move(c);
    return std::nullopt;
}

Status Wxchat::Focus(const ChatWindow& w) const {
    auto restored = windows_->IsMinimised(w.Handle) || !windows_->IsVisible(w.Handle) ? windows_->Restore(w.Handle)
                                                                                       : Status{};
    auto activated = restored ? windows_->Activate(w.Handle) : restored;
    if (!activated)
        return Fail(Error::Wrap("wxchat: _NET_ACTIVE_WINDOW 失败（窗口可能未获准切到前台）", activated.error()));
    return Ok();
}

bool Wxchat::IsActive(WindowId id, std::chrono::milliseconds timeout) const {
    return windows_->WaitActive(id, timeout);
}

Status Wxchat::SendSequence(const std::vector<Key>& keys) const {
    std::vector<Key> held;
    for (Key k : keys) {
        const bool down = std::find(held.begin(), held.end(), k) == held.end();
        auto sent = desktop_->SendKey(k, down);
        if (!sent) {
            // Release what is still down, last pressed first.
            for (auto it = held.rbegin(); it != held.rend(); ++it) {
                Ignore(desktop_->SendKey(*it, false), "a key left down is no news beyond the failure reported");
            }
            return Fail(Error::Wrap("wxchat: XTestFakeKeyEvent 失败", sent.error()));
        }
        if (down) held.push_back(k);
        else held.erase(std::find(held.begin(), held.end(), k));
    }
    return Ok();
}

Status Wxchat::SendPaste() const {
    return SendSequence({Key::Control, Key::V, Key::V, Key::Control});
}

Status Wxchat::SendShowMainWindowHotkey() const {
    return SendSequence({Key::Control, Key::Alt, Key::W, Key::W, Key::Alt, Key::Control});
}

WechatMonitor::WechatMonitor(std::chrono::milliseconds interval, CaptureFn capture, OpenedFn opened, FailedFn failed)
    : interval_(interval), capture_(std::move(capture)), opened_(std::move(opened)), failed_(std::move(failed)) {}

void WechatMonitor::Sample() {
    auto cap = capture_();
    if (!cap) {
        if (failed_) failed_(cap.error());
        return;
    }
    if (!cap->running) {
        known_.clear();
        primed_ = false;
        return;
    }
    std::vector<std::pair<WindowId, std::string>> next;
    next.reserve(cap->chats.size());
    for (const auto& c : cap->chats) next.emplace_back(c.Handle, c.Title);
    if (primed_) {
        for (const auto& [handle, title] : next) {
            auto old = std::find_if(known_.begin(), known_.end(), [&](const auto& k) { return k.first == handle; });
            if (old == known_.end() || old->second != title) opened_(title, handle);
        }
    }
    primed_ = true;
    known_ = std::move(next);
}

void WechatMonitor::Run(const std::stop_token& stop,
                        const std::function<std::chrono::system_clock::time_point()>& now,
                        const SleepUntilFn& sleepUntil) {
    auto next = now() + interval_;
    while (!stop.stop_requested()) {
        if (!sleepUntil(next, stop)) return;
        Sample();
        // A tick missed while a sample took long is skipped, as a ticker does.
        const auto t = now();
        next += interval_;
        if (next <= t) next = t + interval_;
    }
}

bool SleepUntilOrStopped(std::chrono::system_clock::time_point until, const std::stop_token& stop) {
    std::mutex mu;
    std::condition_variable_any cv;
    std::unique_lock lock(mu);
    cv.wait_until(lock, stop, until, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace tellam::platform::desktop
