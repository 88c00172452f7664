/*
 * Holds what is known of one window and passes its events on in two ways. Fire pushes a copy of
 * the event to the queue of each matching hook, while RunClosingHooks calls its hooks directly on
 * the calling thread, because it needs their answer. One mutex guards the alive flag, the state
 * and both hook lists; the native window is outside it and relies on the UI thread. After
 * MarkGone, registering a hook returns 0 and Fire does nothing.
 */
#include "platform/shell/window_core.h"

#include <exception>


namespace tellam::platform::shell {

namespace {

const char* KindName(WindowEventKind k) {
    switch (k) {
        case WindowEventKind::RuntimeReady: return "runtime-ready";
        case WindowEventKind::Shown: return "shown";
        case WindowEventKind::Hidden: return "hidden";
        case WindowEventKind::Resized: return "resized";
        case WindowEventKind::Focus: return "focus";
        case WindowEventKind::FilesDropped: return "files-dropped";
    }
    return "?";
}

}  // namespace

WindowCore::WindowCore(std::string name, std::weak_ptr<WindowOwner> owner, WindowState initial, WorkerPool& events,
                       PanicHandler panic)
    : name_(std::move(name)), owner_(std::move(owner)), events_(events), panic_(std::move(panic)), state_(std::move(initial)) {}

bool WindowCore::Alive() const {
    std::lock_guard lock(mu_);
    return alive_;
}

WindowState WindowCore::State() const {
    std::lock_guard lock(mu_);
    return state_;
}

// Runs fn with mu_ held, so fn must not call State, On, Fire or anything else here that locks: the
// mutex is not recursive.
void WindowCore::Update(const std::function<void(WindowState&)>& fn) {
    std::lock_guard lock(mu_);
    fn(state_);
}

void WindowCore::SetNative(std::unique_ptr<NativeWindow> native) { native_ = std::move(native); }

HookId WindowCore::On(WindowEventKind kind, std::function<void(const WindowEvent&)> hook) {
    std::lock_guard lock(mu_);
    if (!alive_) return 0;
    HookId id = next_hook_++;
    // Each hook gets its own queue, so order is kept per hook and not between hooks.
    hooks_.push_back({id, kind, std::move(hook), std::make_shared<SerialQueue>(events_)});
    return id;
}

HookId WindowCore::OnClosing(std::function<void(ClosingEvent&)> hook) {
    std::lock_guard lock(mu_);
    if (!alive_) return 0;
    HookId id = next_hook_++;
    closing_.push_back({id, std::move(hook)});
    return id;
}

void WindowCore::Off(HookId id) {
    std::lock_guard lock(mu_);
    std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
    std::erase_if(closing_, [id](const ClosingHook& h) { return h.id == id; });
}

void WindowCore::Fire(WindowEvent e) {
    e.window = name_;
    std::lock_guard lock(mu_);
    if (!alive_) return;
    for (const auto& h : hooks_) {
        if (h.kind != e.kind) continue;
        // The task carries its own copies of the hook, the event and the panic handler, so it runs
        // without mu_ and touches nothing of the core.
        h.queue->Push([fn = h.fn, e, panic = panic_] {
            try {
                fn(e);
            } catch (const std::exception& ex) {
                if (panic) panic({std::string("window hook ") + KindName(e.kind) + " " + e.window, ex.what()});
            } catch (...) {
                if (panic) panic({std::string("window hook ") + KindName(e.kind) + " " + e.window, "unknown exception"});
            }
        });
    }
}

bool WindowCore::RunClosingHooks() {
    std::vector<ClosingHook> hooks;
    {
        std::lock_guard lock(mu_);
        if (!alive_) return false;
        hooks = closing_;
    }
    ClosingEvent ev(name_);
    // Works on a copy without the lock, so a hook may use the window or even call Off on itself. A
    // hook that throws is reported and does not count as a cancel, unless it had already
    // cancelled.
    for (const auto& h : hooks) {
        try {
            h.fn(ev);
        } catch (const std::exception& ex) {
            if (panic_) panic_({"window closing hook " + name_, ex.what()});
        } catch (...) {
            if (panic_) panic_({"window closing hook " + name_, "unknown exception"});
        }
    }
    return !ev.Cancelled();
}

void WindowCore::MarkGone() {
    {
        std::lock_guard lock(mu_);
        if (!alive_) return;
        alive_ = false;
        state_.visible = false;
        state_.focused = false;
        hooks_.clear();
        closing_.clear();
    }
    // The native window may be what called us; let the caller unwind first.
    if (auto owner = owner_.lock()) owner->WindowGone(this);
    if (native_) {
        std::unique_ptr<NativeWindow> n = std::move(native_);
        if (auto owner = owner_.lock()) {
            // The task does nothing; it only owns the native window, which is destroyed together
            // with it. Without an owner, the native window is destroyed at the end of this block
            // instead.
            owner->Ui().Post([n = std::shared_ptr<NativeWindow>(std::move(n))] {});
        }
    }
}

}  // namespace tellam::platform::shell
