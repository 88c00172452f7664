/*
 * Turns calls on a window handle into work on the shared WindowCore behind it. Commands pass
 * through OnUi, which reaches the native window by way of the owner's dispatcher. Most queries go
 * through StateOrClosed and read the recorded state on the calling thread; NativeHandle has to ask
 * the native window. Hook registration goes straight to the core, and Emit to the owner.
 */
#include "platform/shell/window.h"

#include "platform/shell/window_owner.h"

namespace tellam::platform::shell {

namespace {
// Name returns a reference, so an empty handle needs a string that outlives the call.
const std::string kEmpty;
}

const std::string& Window::Name() const { return core_ ? core_->Name() : kEmpty; }

bool Window::Exists() const { return core_ && core_->Alive() && !core_->Owner().expired(); }

// The first check avoids queueing work for a window already gone; the one inside the task is still
// needed, as the window may close while the task waits. The locked owner stays alive until Invoke
// returns. Invoke's result is dropped, so a command after the dispatcher has closed silently does
// nothing.
void Window::OnUi(const std::function<void(NativeWindow&, WindowCore&)>& fn) const {
    if (!core_ || !core_->Alive()) return;
    auto owner = core_->Owner().lock();
    if (!owner) return;
    owner->Ui().Invoke([&] {
        if (core_->Alive() && core_->Native() != nullptr) fn(*core_->Native(), *core_);
    });
}

// A closed window keeps its last recorded title, URL, size and position; just the five flags below
// are cleared. A handle without a core gives a default state.
WindowState Window::StateOrClosed() const {
    if (!core_) return {};
    WindowState s = core_->State();
    if (!core_->Alive()) {
        s.visible = s.minimised = s.maximised = s.fullscreen = s.focused = false;
    }
    return s;
}

void Window::Show() {
    OnUi([](NativeWindow& n, WindowCore&) { n.Show(); });
}
void Window::Hide() {
    OnUi([](NativeWindow& n, WindowCore&) { n.Hide(); });
}
void Window::Focus() {
    OnUi([](NativeWindow& n, WindowCore& c) {
        if (c.State().visible) n.Focus();
    });
}
void Window::Restore() {
    OnUi([](NativeWindow& n, WindowCore& c) {
        // One call undoes one state: a window recorded as both minimised and maximised is
        // un-minimised and otherwise left alone.
        WindowState s = c.State();
        if (s.minimised) {
            n.Unminimise();
        } else if (s.fullscreen) {
            n.SetFullscreen(false);
        } else if (s.maximised) {
            n.Unmaximise();
        }
    });
}
void Window::Minimise() {
    OnUi([](NativeWindow& n, WindowCore&) { n.Minimise(); });
}
void Window::Maximise() {
    OnUi([](NativeWindow& n, WindowCore&) { n.Maximise(); });
}
void Window::Unmaximise() {
    OnUi([](NativeWindow& n, WindowCore&) { n.Unmaximise(); });
}
void Window::ToggleMaximise() {
    OnUi([](NativeWindow& n, WindowCore& c) {
        // The state is read inside the UI task, so no other queued task comes between the check
        // and the change.
        if (c.State().maximised) {
            n.Unmaximise();
        } else {
            n.Maximise();
        }
    });
}
void Window::SetFullscreen(bool on) {
    OnUi([on](NativeWindow& n, WindowCore&) { n.SetFullscreen(on); });
}
void Window::Close() {
    OnUi([](NativeWindow& n, WindowCore& c) {
        // The hooks run first, and a false result leaves the window open. Both steps share one UI
        // task.
        if (c.RunClosingHooks()) n.Destroy();
    });
}
void Window::Centre() {
    OnUi([](NativeWindow& n, WindowCore&) { n.Centre(); });
}
void Window::SetTitle(std::string title) {
    // Capturing the parameter by reference works because OnUi returns after the task has run or
    // been dropped.
    OnUi([&title](NativeWindow& n, WindowCore&) { n.SetTitle(title); });
}
void Window::SetSize(int width, int height) {
    OnUi([=](NativeWindow& n, WindowCore&) { n.SetSize({width, height}); });
}
void Window::SetMinSize(int width, int height) {
    OnUi([=](NativeWindow& n, WindowCore&) { n.SetMinSize({width, height}); });
}
void Window::SetMaxSize(int width, int height) {
    OnUi([=](NativeWindow& n, WindowCore&) { n.SetMaxSize({width, height}); });
}
void Window::SetPosition(int x, int y) {
    OnUi([=](NativeWindow& n, WindowCore&) { n.SetPosition({x, y}); });
}
void Window::SetURL(std::string url) {
    OnUi([&url](NativeWindow& n, WindowCore&) { n.LoadURL(url); });
}

std::string Window::Title() const { return StateOrClosed().title; }
std::string Window::URL() const { return StateOrClosed().url; }
Size Window::GetSize() const { return StateOrClosed().size; }
Size Window::MinSize() const { return StateOrClosed().minSize; }
Position Window::GetPosition() const { return StateOrClosed().position; }
bool Window::IsVisible() const { return StateOrClosed().visible; }
bool Window::IsMinimised() const { return StateOrClosed().minimised; }
bool Window::IsMaximised() const { return StateOrClosed().maximised; }
bool Window::IsFullscreen() const { return StateOrClosed().fullscreen; }
bool Window::IsFocused() const { return StateOrClosed().focused; }
bool Window::IsFrameless() const { return StateOrClosed().frameless; }

std::uint64_t Window::NativeHandle() const {
    // Stays 0 when OnUi does not run the lambda, as for a closed window. Unlike the queries above,
    // this one waits for the UI thread.
    std::uint64_t handle = 0;
    OnUi([&handle](NativeWindow& n, WindowCore&) { handle = n.NativeHandle(); });
    return handle;
}

// Needs a core and a living owner but does not check Alive, so a handle to a closed window can
// still emit under its name. The two failures tell an empty handle from an application that is
// gone.
Status Window::Emit(std::string name, nlohmann::json data) const {
    if (!core_) return Fail("窗口不存在");
    auto owner = core_->Owner().lock();
    if (!owner) return Fail("应用尚未就绪");
    return owner->EmitFromWindow(core_->Name(), std::move(name), std::move(data));
}

// A handle without a core registers nothing and returns 0.
HookId Window::On(WindowEventKind kind, std::function<void(const WindowEvent&)> hook) const {
    return core_ ? core_->On(kind, std::move(hook)) : 0;
}
HookId Window::OnClosing(std::function<void(ClosingEvent&)> hook) const {
    return core_ ? core_->OnClosing(std::move(hook)) : 0;
}
void Window::Off(HookId id) const {
    if (core_) core_->Off(id);
}

}  // namespace tellam::platform::shell
