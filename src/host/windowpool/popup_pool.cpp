/*
 * Hands out popup windows, one per kind, and keeps a hidden spare so that an opening can skip
 * creating a window. An opening looks for the kind's open window, then for a ready spare, and
 * creates a window as the last resort; afterwards it arms a timer for the next spare. A login arms
 * the same timer, and a logout closes the spare and the assigned windows. The maps, flags and
 * spare are shared under one mutex, which is released before windows are made, shown or closed,
 * because their hooks take it too.
 */
#include "host/windowpool/popup_pool.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "infra/crashlog/crashlog.h"
#include "host/event_payloads.h"
#include "host/windowsize/window_sizes.h"

namespace tellam::host::windowpool {

namespace shell = platform::shell;
using infra::logger::Level;

namespace {

constexpr shell::Rgba kOpaqueWhite{255, 255, 255, 255};

}  // namespace

PopupPool::PopupPool(std::shared_ptr<infra::logger::Logger> log, std::shared_ptr<windowsize::WindowSizeManager> sizes, Deps deps)
    : log_(log ? std::move(log) : infra::logger::NewDiscard()),
      sizes_(std::move(sizes)),
      timers_(deps.timers ? std::move(deps.timers) : NewThreadTimers()),
      present_(std::move(deps.present)) {}

PopupPool::~PopupPool() {
    std::lock_guard lock(mu_);
    // The other timers are left to run out: their callbacks lock a weak pointer first and do
    // nothing once the pool is gone.
    if (refillTimer_) timers_->Stop(*refillTimer_);
}

std::shared_ptr<PopupPool> New(std::shared_ptr<infra::logger::Logger> log, std::shared_ptr<windowsize::WindowSizeManager> sizes,
                          PresentFn present) {
    return std::make_shared<PopupPool>(std::move(log), std::move(sizes), PopupPool::Deps{nullptr, std::move(present)});
}

void PopupPool::AttachApp(const std::shared_ptr<shell::App>& app) {
    std::lock_guard lock(mu_);
    app_ = app;
}

std::shared_ptr<shell::App> PopupPool::App() const {
    std::lock_guard lock(mu_);
    // The application is held weakly, so this gives null before one is attached and after it has
    // ended.
    return app_.lock();
}

// --- acquiring ------------------------------------------------------------------

std::shared_ptr<std::mutex> PopupPool::AcquireLock(const std::string& kind) {
    std::lock_guard lock(mu_);
    // One mutex per kind, made on first use. It is shared out as a pointer so that the caller can
    // lock it after mu_ is released.
    auto& slot = acquireLocks_[kind];
    if (!slot) slot = std::make_shared<std::mutex>();
    return slot;
}

std::optional<shell::Window> PopupPool::Acquire(const Request& req) {
    auto app = App();
    if (!app) return std::nullopt;
    // Two openings of one kind run one after the other: the second finds the first's window in
    // assigned_ and reuses it. Openings of different kinds do not wait for each other here.
    auto kindLock = AcquireLock(req.Kind);
    std::lock_guard hold(*kindLock);
    return AcquireOn(*app, req);
}

std::optional<shell::Window> PopupPool::AcquireOn(shell::App& app, const Request& req) {
    // Taken after the wait for the kind's lock, so the logged cost leaves that wait out.
    const auto start = timers_->Now();

    std::optional<shell::Window> open;
    {
        std::lock_guard lock(mu_);
        if (auto it = assigned_.find(req.Kind); it != assigned_.end()) open = it->second;
    }
    if (open && !open->Exists()) {
        // Gone without its closing hook (the shell tore it down): the kind
        // is closed.
        std::lock_guard lock(mu_);
        ForgetLocked(req.Kind, open->Name());
        open.reset();
    }
    if (open) {
        Reuse(*open, req);
        return open;
    }

    std::optional<shell::Window> spare;
    {
        std::lock_guard lock(mu_);
        // A spare that reported ready before it was fully made stays put
        // until it is: taking its name without its window would leave it
        // unusable for the rest of the login.
        if (presetReady_ && preset_) {
            spare = std::move(preset_);
            // A moved-from optional still counts as filled, so without the reset further refills
            // would stay blocked. Clearing the name also makes the spare's own closing hook and
            // ready warning do nothing.
            preset_.reset();
            presetName_.clear();
            presetReady_ = false;
        }
    }
    shell::Window w;
    Path path = Path::Create;
    // A spare that is gone by now falls through to creation; it has already left preset_, so it
    // does not block the next refill.
    if (spare && spare->Exists()) {
        w = *spare;
        ApplyTo(w, req);
        path = Path::Preset;
    } else {
        auto made = Create(app, req);
        if (!made) {
            log_->Warn("开窗失败", {{"kind", req.Kind}});
            return std::nullopt;
        }
        w = std::move(*made);
    }

    {
        std::lock_guard lock(mu_);
        assigned_[req.Kind] = w;
        routes_[req.Kind] = req.Route;
        titles_[w.Name()] = req.Title;
        // Keeps the names in order of opening, each once, for Popups().
        if (std::find(order_.begin(), order_.end(), w.Name()) == order_.end()) order_.push_back(w.Name());
    }

    if (!req.SizeKey.empty() && sizes_) {
        auto sized = SizedShellWindow::Make(w);
        windowsize::RememberWindowSizeFloored(sizes_, req.SizeKey, *sized, req.MinWidth, req.MinHeight);
    }
    TrackClose(w, req.Kind);

    std::weak_ptr<PopupPool> weak = weak_from_this();
    // Shows a window that nothing has shown when kFallbackShow has passed, so that an opening does
    // not end in an invisible window. The name is compared because the kind may have been closed
    // or given another window since. The lock is released before showing, as the focus hook below
    // takes it.
    timers_->After(kFallbackShow, [weak, log = log_, kind = req.Kind, w] {
        infra::crashlog::Guard(log, "pool-fallback-show", [&] {
            auto self = weak.lock();
            if (!self) return;
            bool stillOurs = false;
            {
                std::lock_guard lock(self->mu_);
                auto it = self->assigned_.find(kind);
                stillOurs = it != self->assigned_.end() && it->second.Name() == w.Name();
            }
            if (!stillOurs) return;
            shell::Window target = w;
            if (!target.IsVisible()) {
                target.Show();
                target.Focus();
            }
        });
    });

    auto shownOnce = std::make_shared<std::atomic<bool>>(false);
    auto timers = timers_;
    const char* pathText = path == Path::Preset ? "preset" : "create";
    w.On(shell::WindowEventKind::Shown, [shownOnce, timers, log = log_, kind = req.Kind, pathText,
                                         start](const shell::WindowEvent&) {
        // The exchange returns true from the second showing on, so only the time to the first one
        // is logged.
        if (shownOnce->exchange(true)) return;
        auto cost = std::chrono::duration_cast<std::chrono::milliseconds>(timers->Now() - start);
        log->Log(Level::Debug, "开窗完成", {{"kind", kind}, {"path", pathText}, {"cost", cost.count()}});
    });

    // Records the kind for RestoreFocus, which needs it when a hidden spare takes the focus.
    w.On(shell::WindowEventKind::Focus, [weak, kind = req.Kind](const shell::WindowEvent&) {
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mu_);
            self->lastFocusedKind_ = kind;
        }
    });

    if (req.Present) Present(w);
    ScheduleRefill(kRefillAfterOpen);
    return w;
}

void PopupPool::Reuse(shell::Window& w, const Request& req) {
    // Raises only a window that is already visible. One still hidden is not shown by this step, as
    // its opening may not be finished.
    if (w.IsVisible()) {
        w.Restore();
        w.Show();
        w.Focus();
    }
    // An ID of 0 or an empty event name sends nothing. The switch and reuse events are
    // independent, so one request may send both, the switch first.
    if (req.SwitchID != 0 && !req.SwitchEvent.empty())
        Ignore(w.Emit(req.SwitchEvent, req.SwitchID), "窗口已唤回，页面只是收不到切换通知");
    if (!req.ReuseEvent.empty())
        Ignore(w.Emit(req.ReuseEvent, nullptr), "窗口已唤回，页面只是收不到复用通知");
    if (req.Present) Present(w);
    log_->Log(Level::Debug, "唤回已开窗", {{"kind", req.Kind}});
}

void PopupPool::ApplyTo(shell::Window& w, const Request& req) {
    // Title, size and position come before the event, so the page learns its route in a window
    // that already has its shape. The route travels only in the payload here, whereas Create puts
    // it in the URL.
    w.SetTitle(req.Title);
    auto size = RestoreSize(req);
    w.SetSize(size.Width, size.Height);
    if (req.MinWidth > 0 || req.MinHeight > 0) w.SetMinSize(req.MinWidth, req.MinHeight);
    w.Centre();
    Ignore(w.Emit("window-activate", nlohmann::json(ActivatePayload{w.Name(), req.Route})),
           "窗口已打开，页面只是收不到激活通知");
}

std::optional<shell::Window> PopupPool::Create(shell::App& app, const Request& req) {
    auto size = RestoreSize(req);
    shell::WindowOptions opts;
    opts.name = NextName();
    opts.title = req.Title;
    opts.width = size.Width;
    opts.height = size.Height;
    opts.minWidth = req.MinWidth;
    opts.minHeight = req.MinHeight;
    // A route of "/recharge" gives "/#/recharge".
    opts.url = "/#" + req.Route;
    opts.frameless = true;
    opts.hidden = true;
    opts.fileDrop = true;
    opts.background = kOpaqueWhite;
    opts.centred = true;
    auto made = app.CreateWindow(std::move(opts));
    if (!made) return std::nullopt;
    WatchFileDrop(*made);
    return *made;
}

windowsize::Size PopupPool::RestoreSize(const Request& req) const {
    // Each side is judged alone. With a request of 800 x 600, a minimum of 700 x 500 and a stored
    // 650 x 900, the width stays 800 and the height becomes 900.
    windowsize::Size out{req.Width, req.Height};
    if (req.SizeKey.empty() || !sizes_) return out;
    auto stored = sizes_->Lookup(req.SizeKey);
    if (!stored) return out;
    // Unlike the main window's restoring, a remembered side below the
    // request's minimum is dropped rather than raised: it came from an
    // older, smaller layout of the window.
    if (stored->Width > 0 && stored->Width >= req.MinWidth) out.Width = stored->Width;
    if (stored->Height > 0 && stored->Height >= req.MinHeight) out.Height = stored->Height;
    return out;
}

std::string PopupPool::NextName() {
    std::lock_guard lock(mu_);
    // Refill counts on the same number, so a spare and a created window cannot share a name.
    return "w" + std::to_string(++seq_);
}

void PopupPool::Present(const shell::Window& w) {
    if (!present_) return;
    // The closure takes its own copies of the function, the logger and the window, so it does not
    // need the pool to outlive it.
    infra::crashlog::Go(log_, "pool-present", [present = present_, log = log_, w] {
        if (!present(w)) log->Warn("窗口未抢到前台（可能已关闭，或前台切换被系统/其它程序挡住）");
    });
}

void PopupPool::TrackClose(const shell::Window& w, const std::string& kind) {
    std::weak_ptr<PopupPool> weak = weak_from_this();
    w.OnClosing([weak, kind, name = w.Name()](shell::ClosingEvent&) {
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mu_);
            self->ForgetLocked(kind, name);
        }
    });
}

void PopupPool::ForgetLocked(const std::string& kind, const std::string& name) {
    // Needs mu_ held. The name must match as well: if the kind has moved on from w3 to w5, a late
    // close of w3 leaves w5's assignment and route alone and drops only w3's title and place in
    // the list.
    if (auto it = assigned_.find(kind); it != assigned_.end() && it->second.Name() == name) {
        assigned_.erase(it);
        if (auto r = routes_.find(kind); r != routes_.end()) routes_.erase(r);
    }
    if (auto t = titles_.find(name); t != titles_.end()) titles_.erase(t);
    std::erase(order_, name);
}

void PopupPool::WatchFileDrop(const shell::Window& w) {
    std::weak_ptr<PopupPool> weak = weak_from_this();
    // Attached when a window is made, spare or not. A spare keeps its name when it is taken, so
    // the name captured here stays right.
    w.On(shell::WindowEventKind::FilesDropped, [weak, name = w.Name()](const shell::WindowEvent& e) {
        auto self = weak.lock();
        if (!self) return;
        auto app = self->App();
        if (!app) return;
        FilesDroppedPayload p;
        p.Window = name;
        p.Filenames = e.drop.paths;
        p.X = e.drop.x;
        p.Y = e.drop.y;
        p.ElementID = e.drop.elementId;
        p.DropTarget = e.drop.dropTarget;
        p.ClassList = e.drop.classList;
        Ignore(app->Emit("window-files-dropped", nlohmann::json(p)), "拖入的文件没有页面接收时作罢");
    });
}

// --- the spare ----------------------------------------------------------------------

bool PopupPool::RefillBlockedLocked() const { return quiet_ || !loggedIn_ || preset_.has_value() || presetPending_; }

void PopupPool::ScheduleRefill(std::chrono::milliseconds delay) {
    std::lock_guard lock(mu_);
    // Tested again in Refill, since the login, the quiet flag or the spare may change before the
    // timer is due.
    if (RefillBlockedLocked()) return;
    // A later opening pushes the spare out again: a burst of openings makes
    // one spare, after the last of them.
    if (refillTimer_) timers_->Stop(*refillTimer_);
    std::weak_ptr<PopupPool> weak = weak_from_this();
    refillTimer_ = timers_->After(delay, [weak, log = log_] {
        infra::crashlog::Guard(log, "pool-refill", [&] {
            if (auto self = weak.lock()) self->Refill();
        });
    });
}

void PopupPool::Refill() {
    auto app = App();
    if (!app) return;
    std::string name;
    {
        std::lock_guard lock(mu_);
        if (RefillBlockedLocked()) return;
        // Built here because NextName takes mu_, which is already held. The name is set before the
        // window exists, so a page that reports ready during creation is still recognised, and
        // presetPending_ holds off a second refill meanwhile.
        name = "w" + std::to_string(++seq_);
        presetName_ = name;
        presetReady_ = false;
        presetPending_ = true;
    }

    shell::WindowOptions opts;
    opts.name = name;
    opts.title = std::string(kSpareTitle);
    opts.width = kSpareWidth;
    opts.height = kSpareHeight;
    opts.url = std::string(kSpareURL);
    opts.frameless = true;
    opts.hidden = true;
    opts.fileDrop = true;
    opts.background = kOpaqueWhite;
    // Provisional, like the size: ApplyTo resizes and centres the window when it is taken.
    opts.position = shell::Position{0, 0};
    auto made = app->CreateWindow(std::move(opts));
    std::weak_ptr<PopupPool> weak = weak_from_this();
    if (made) {
        WatchFileDrop(*made);
        // A hidden web view can take the keyboard focus from the window the
        // operator works in; give it back. Kept after the spare is taken,
        // when it no longer fires while the window is visible.
        made->On(shell::WindowEventKind::Focus, [weak, w = *made](const shell::WindowEvent&) {
            if (w.IsVisible()) return;
            if (auto self = weak.lock()) self->RestoreFocus();
        });
    }

    bool keep = false;
    {
        std::lock_guard lock(mu_);
        presetPending_ = false;
        // The window was made without the lock, so a logout or the quiet flag may have come in
        // between. The new window is then closed below, again outside the lock.
        keep = made && loggedIn_ && !quiet_;
        if (keep) {
            preset_ = *made;
        } else if (presetName_ == name) {
            presetName_.clear();
            presetReady_ = false;
        }
    }
    if (!keep) {
        if (made) {
            made->Close();
        } else if (!made.error().Is(shell::ErrAppFinished)) {
            // A refill that comes due while the program ends finds the
            // application gone: no spare is wanted then, and nothing failed.
            log_->Warn("预设窗创建失败", {{"error", made.error().LogText()}});
        }
        return;
    }

    timers_->After(kReadyWarning, [weak, log = log_, name] {
        infra::crashlog::Guard(log, "pool-ready-warn", [&] {
            auto self = weak.lock();
            if (!self) return;
            bool silent = false;
            {
                std::lock_guard lock(self->mu_);
                // A spare that was taken or closed has had its name cleared, so only one still
                // waiting is reported.
                silent = self->presetName_ == name && !self->presetReady_;
            }
            if (silent) log->Warn("预设窗未回报就绪，开窗将持续走新建路径", {{"name", name}});
        });
    });
    // A spare that closes unused frees its place for a later refill. Once it is taken the name no
    // longer matches, and the hook from TrackClose does the work.
    made->OnClosing([weak, name](shell::ClosingEvent&) {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->mu_);
        if (self->presetName_ != name) return;
        self->preset_.reset();
        self->presetName_.clear();
        self->presetReady_ = false;
    });
    log_->Log(Level::Debug, "预设窗已创建", {{"name", name}});
}

void PopupPool::OnReady(std::string_view name) {
    if (name.empty()) return;
    {
        std::lock_guard lock(mu_);
        // Ignores a name other than the current spare's and a repeated report, so readiness is
        // logged once for a spare.
        if (name != presetName_ || presetReady_) return;
        presetReady_ = true;
    }
    // From here on the next window opens in the spare; the log says so for
    // whoever drives the windows from outside (the browser scenario does).
    log_->Info("预设窗口已就绪", {{"window", std::string(name)}});
}

std::string PopupPool::LastFocusedKind() const {
    std::lock_guard lock(mu_);
    return lastFocusedKind_;
}

void PopupPool::RestoreFocus() {
    std::optional<shell::Window> target;
    std::string kind;
    {
        std::lock_guard lock(mu_);
        kind = lastFocusedKind_;
        // Finds nothing if the kind last focused has been closed since. The window is copied out
        // and focused after the lock is released, because its focus hook takes mu_.
        if (auto it = assigned_.find(kind); it != assigned_.end()) target = it->second;
    }
    if (!target || !target->IsVisible()) return;
    target->Focus();
    log_->Log(Level::Debug, "隐藏预设窗抢到焦点，已归还", {{"kind", kind}});
}

// --- login state --------------------------------------------------------------------

void PopupPool::OnSessionChanged(bool loggedIn) {
    std::optional<shell::Window> spare;
    std::vector<shell::Window> open;
    {
        std::lock_guard lock(mu_);
        bool was = loggedIn_;
        loggedIn_ = loggedIn;
        if (loggedIn) {
            // A repeated login report must not push back a refill that is already armed.
            if (was) return;
        } else {
            spare = std::move(preset_);
            preset_.reset();
            presetName_.clear();
            presetReady_ = false;
            if (refillTimer_) {
                timers_->Stop(*refillTimer_);
                refillTimer_.reset();
            }
            // Copied out first: the closing hooks take mu_ and erase from assigned_, so the
            // windows cannot be closed while this loop walks the map.
            for (const auto& [kind, w] : assigned_) {
                bool seen = std::any_of(open.begin(), open.end(),
                                        [&](const shell::Window& o) { return o.Name() == w.Name(); });
                if (!seen) open.push_back(w);
            }
        }
    }
    if (loggedIn) {
        // Called after the block above because ScheduleRefill takes mu_ itself.
        ScheduleRefill(kRefillAfterLogin);
        return;
    }
    log_->Log(Level::Debug, "登出：回收业务窗", {{"count", open.size()}});
    if (spare) spare->Close();
    // Each window's closing hook empties the maps.
    for (auto& w : open) w.Close();
}

void PopupPool::SetQuiet(bool quiet) {
    std::lock_guard lock(mu_);
    // Only sets the flag: a refill already armed finds itself blocked when it runs, and a spare
    // that exists is kept.
    quiet_ = quiet;
}

// --- lists --------------------------------------------------------------------------

std::vector<Popup> PopupPool::Popups() const {
    std::lock_guard lock(mu_);
    std::vector<Popup> out;
    out.reserve(order_.size());
    for (const auto& name : order_) {
        auto t = titles_.find(name);
        // A name without a stored title is still listed, with an empty title.
        out.push_back({name, t == titles_.end() ? std::string() : t->second});
    }
    return out;
}

std::optional<std::string> PopupPool::Route(std::string_view kind) const {
    std::lock_guard lock(mu_);
    // Finds the route that the kind's window was opened with; Reuse leaves it as it is, and
    // closing the window removes it.
    auto it = routes_.find(kind);
    if (it == routes_.end()) return std::nullopt;
    return it->second;
}

}  // namespace tellam::host::windowpool
