/*
 * Simulates processes, top-level windows, key events and the clipboard in memory, so that a paste
 * can be followed from SetText through SendKey to the window that receives it. Visibility and the
 * active window are asked of the shared fake window system at each call, while the window list,
 * held keys and pasted texts are kept here under one mutex. That mutex may be held while calling
 * the window system, which takes its own lock second and does not call back.
 */
#include "platform/desktop/fake_client_desktop.h"

#include <algorithm>

namespace tellam::platform::desktop {
namespace {

const char* KeyName(Key k) {
    switch (k) {
        case Key::Control: return "Ctrl";
        case Key::Alt: return "Alt";
        case Key::V: return "V";
        case Key::W: return "W";
    }
    return "?";
}

}  // namespace

void FakeClientDesktop::SetProcesses(std::vector<ProcessEntry> processes) {
    std::lock_guard lock(mu_);
    processes_ = std::move(processes);
}

void FakeClientDesktop::SetWindows(std::vector<TopLevelWindow> windows) {
    {
        std::lock_guard lock(mu_);
        // Windows missing from the new list are destroyed in the window system too, which clears
        // the active window if it was one of them.
        for (const auto& old : tops_) {
            bool kept = std::any_of(windows.begin(), windows.end(),
                                    [&](const TopLevelWindow& w) { return w.handle == old.handle; });
            if (!kept) windows_->DestroyWindow(old.handle);
        }
        // Copied, not moved, because the loop after the lock still reads `windows`.
        tops_ = windows;
    }
    for (const auto& w : windows) windows_->AddWindow(w.handle, {w.visible, false});
}

void FakeClientDesktop::FailProcesses(bool fail) {
    std::lock_guard lock(mu_);
    failProcesses_ = fail;
}

void FakeClientDesktop::FailWindows(bool fail) {
    std::lock_guard lock(mu_);
    failWindows_ = fail;
}

void FakeClientDesktop::FailKeysFrom(int n) {
    std::lock_guard lock(mu_);
    // Stored as an absolute count: after 3 events, n = 2 stores 5, so the 4th event succeeds and
    // the 5th fails.
    failKeysFrom_ = n == 0 ? 0 : keyCount_ + n;
}

void FakeClientDesktop::OnKey(std::function<void(Key, bool)> hook) {
    std::lock_guard lock(mu_);
    onKey_ = std::move(hook);
}

std::vector<std::string> FakeClientDesktop::Keys() const {
    std::lock_guard lock(mu_);
    return keys_;
}

std::set<Key> FakeClientDesktop::Held() const {
    std::lock_guard lock(mu_);
    return held_;
}

std::vector<std::string> FakeClientDesktop::Pasted(WindowId id) const {
    std::lock_guard lock(mu_);
    auto it = pasted_.find(id);
    return it == pasted_.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> FakeClientDesktop::PastedElsewhere() const {
    std::lock_guard lock(mu_);
    return elsewhere_;
}

std::string FakeClientDesktop::ClipboardText() const {
    std::lock_guard lock(mu_);
    return clipboard_;
}

Result<std::vector<ProcessEntry>> FakeClientDesktop::Processes() {
    std::lock_guard lock(mu_);
    if (failProcesses_) return Fail(Error::New("读取进程列表失败"));
    return processes_;
}

Result<std::vector<TopLevelWindow>> FakeClientDesktop::TopLevelWindows(const std::vector<std::uint32_t>& withdrawnOf) {
    std::lock_guard lock(mu_);
    if (failWindows_) return Fail(ErrNoDisplay);
    std::vector<TopLevelWindow> out;
    for (auto w : tops_) {
        // The current state replaces the visibility given to SetWindows, so a later Show is seen
        // here.
        w.visible = windows_->IsVisible(w.handle);
        if (!w.visible && std::find(withdrawnOf.begin(), withdrawnOf.end(), w.pid) == withdrawnOf.end()) continue;
        out.push_back(std::move(w));
    }
    return out;
}

Status FakeClientDesktop::SendKey(Key key, bool down) {
    std::function<void(Key, bool)> hook;
    {
        std::lock_guard lock(mu_);
        // The hook is copied and run without the lock, so that it, or a thread it lets in, can
        // call this object without a deadlock.
        hook = onKey_;
    }
    if (hook) hook(key, down);
    std::lock_guard lock(mu_);
    // Refused events count as well, so once failing starts it goes on until FailKeysFrom is called
    // again.
    ++keyCount_;
    // Returns before the key log and the held set change: a key whose release is refused stays
    // held.
    if (failKeysFrom_ != 0 && keyCount_ >= failKeysFrom_) return Fail(ErrKeyEventRefused);
    keys_.push_back(std::string(KeyName(key)) + (down ? "+" : "-"));
    if (down) held_.insert(key);
    else held_.erase(key);
    // Pastes on the press of V only, with Control held and Alt not; a second press without a
    // release pastes again.
    if (key == Key::V && down && held_.count(Key::Control) != 0 && held_.count(Key::Alt) == 0) {
        const WindowId active = windows_->ActiveWindow();
        bool known = std::any_of(tops_.begin(), tops_.end(), [&](const TopLevelWindow& w) { return w.handle == active; });
        if (active != 0 && known) pasted_[active].push_back(clipboard_);
        else elsewhere_.push_back(clipboard_);
        served_ = true;
    }
    return Ok();
}

Status FakeClientDesktop::SetText(std::string text) {
    std::lock_guard lock(mu_);
    clipboard_ = std::move(text);
    // The new text has not been fetched yet, whatever became of the one before.
    served_ = false;
    return Ok();
}

// Answers at once and ignores the time-out, so the paste must come before this call.
bool FakeClientDesktop::WaitServed(std::chrono::milliseconds) {
    std::lock_guard lock(mu_);
    return served_;
}

}  // namespace tellam::platform::desktop
