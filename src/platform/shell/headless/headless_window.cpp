/*
 * Turns window calls into changes of the shared WindowCore state and fires events after the Update
 * that made the change has returned. Maximised and full-screen modes share one saved size, taken
 * when the first of them begins and restored when the last one ends. Focus goes through the
 * backend, because giving it to one window takes it from another.
 */
#include "platform/shell/headless/headless_window.h"

#include <algorithm>

#include "platform/shell/headless/headless_backend.h"

namespace tellam::platform::shell::headless {

Size ClampSize(Size want, Size min, Size max) {
    Size s = want;
    if (max.width > 0) s.width = std::min(s.width, max.width);
    if (max.height > 0) s.height = std::min(s.height, max.height);
    // The minimum is applied last and wins a conflict: width 500 with maximum 300 and minimum 400
    // becomes 300, then 400. The 1 keeps the size positive when no minimum is set.
    s.width = std::max({s.width, min.width, 1});
    s.height = std::max({s.height, min.height, 1});
    return s;
}

// The backend keeps a plain pointer to the focused core, so it is cleared here even when Destroy
// was never called.
HeadlessWindow::~HeadlessWindow() { backend_.Forget(&core_); }

void HeadlessWindow::Resized(Size before) {
    Size now = core_.State().size;
    if (now != before) core_.Fire({WindowEventKind::Resized, core_.Name(), now, {}});
}

void HeadlessWindow::Show() {
    bool was = false;
    core_.Update([&](WindowState& s) {
        // Read in the same Update that replaces it, so showing a visible window again fires
        // nothing.
        was = s.visible;
        s.visible = true;
    });
    if (!was) core_.Fire({WindowEventKind::Shown, core_.Name(), {}, {}});
}

void HeadlessWindow::Hide() {
    bool was = false;
    core_.Update([&](WindowState& s) {
        was = s.visible;
        s.visible = false;
    });
    if (was) {
        // Focus goes before the event, so a Hidden handler already sees the window unfocused.
        backend_.Forget(&core_);
        core_.Fire({WindowEventKind::Hidden, core_.Name(), {}, {}});
    }
}

void HeadlessWindow::Focus() {
    bool visible = core_.State().visible;
    if (!visible) return;
    // A minimised window is restored before it takes the focus; a hidden one was refused above.
    if (core_.State().minimised) Unminimise();
    bool was = core_.State().focused;
    backend_.MoveFocusTo(&core_);
    if (!was) core_.Fire({WindowEventKind::Focus, core_.Name(), {}, {}});
}

void HeadlessWindow::Minimise() {
    bool was = false;
    core_.Update([&](WindowState& s) {
        was = s.minimised;
        s.minimised = true;
    });
    // The window stays visible in its state and only loses the focus; Unminimise does not give it
    // back.
    if (!was) backend_.Forget(&core_);
}

void HeadlessWindow::Unminimise() {
    core_.Update([](WindowState& s) { s.minimised = false; });
}

void HeadlessWindow::Maximise() {
    WindowState st = core_.State();
    if (st.maximised) return;
    // In full screen the current size is the screen's, so the saved one is kept. An 800x600 window
    // that goes full screen, is maximised, leaves full screen and is then unmaximised ends at
    // 800x600 again.
    if (!st.fullscreen) normal_size_ = st.size;
    Size screen = backend_.ScreenSize();
    core_.Update([&](WindowState& s) {
        s.maximised = true;
        if (!s.fullscreen) s.size = ClampSize(screen, {}, s.maxSize);
    });
    core_.Fire({WindowEventKind::Resized, core_.Name(), core_.State().size, {}});
}

void HeadlessWindow::Unmaximise() {
    WindowState st = core_.State();
    if (!st.maximised) return;
    core_.Update([&](WindowState& s) {
        s.maximised = false;
        // In full screen the size stays as it is; SetFullscreen(false) restores the saved one
        // later.
        if (!s.fullscreen) s.size = normal_size_;
    });
    core_.Fire({WindowEventKind::Resized, core_.Name(), core_.State().size, {}});
}

void HeadlessWindow::SetFullscreen(bool on) {
    WindowState st = core_.State();
    if (st.fullscreen == on) return;
    if (on && !st.maximised) normal_size_ = st.size;
    Size screen = backend_.ScreenSize();
    core_.Update([&](WindowState& s) {
        s.fullscreen = on;
        if (on) {
            // Full screen ignores the maximum size, while maximising respects it.
            s.size = screen;
        } else {
            s.size = s.maximised ? ClampSize(screen, {}, s.maxSize) : normal_size_;
        }
    });
    core_.Fire({WindowEventKind::Resized, core_.Name(), core_.State().size, {}});
}

void HeadlessWindow::SetTitle(const std::string& title) {
    core_.Update([&](WindowState& s) { s.title = title; });
}

void HeadlessWindow::SetSize(Size size) {
    // Taken first so Resized can compare: asking for 1500x800 when the window is already 1200x800
    // with a maximum width of 1200 fires nothing.
    Size before = core_.State().size;
    core_.Update([&](WindowState& s) {
        s.size = ClampSize(size, s.minSize, s.maxSize);
        // A new size ends maximised and full-screen states, as window managers do.
        s.maximised = false;
        s.fullscreen = false;
    });
    Resized(before);
}

void HeadlessWindow::SetLimit(Size WindowState::*limit, Size size) {
    Size before = core_.State().size;
    core_.Update([&](WindowState& s) {
        // The member pointer picks the limit, and the current size is fitted to it at once:
        // 800x600 with a new minimum width of 1000 grows to 1000x600 and fires Resized.
        s.*limit = size;
        s.size = ClampSize(s.size, s.minSize, s.maxSize);
    });
    Resized(before);
}

void HeadlessWindow::SetMinSize(Size size) { SetLimit(&WindowState::minSize, size); }

void HeadlessWindow::SetMaxSize(Size size) { SetLimit(&WindowState::maxSize, size); }

void HeadlessWindow::SetPosition(Position pos) {
    core_.Update([&](WindowState& s) { s.position = pos; });
}

void HeadlessWindow::Centre() {
    Size screen = backend_.ScreenSize();
    core_.Update([&](WindowState& s) {
        // An 800x600 window on a 1920x1080 screen lands at 560, 240; one larger than the screen
        // gets negative coordinates.
        s.position = {(screen.width - s.size.width) / 2, (screen.height - s.size.height) / 2};
    });
}

void HeadlessWindow::LoadURL(const std::string& url) {
    core_.Update([&](WindowState& s) { s.url = url; });
}

void HeadlessWindow::Destroy() {
    // A second call does nothing, so MarkGone runs at most once from here.
    if (destroyed_) return;
    destroyed_ = true;
    backend_.Forget(&core_);
    core_.MarkGone();
}

}  // namespace tellam::platform::shell::headless
