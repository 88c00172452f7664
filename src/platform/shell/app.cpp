/*
 * Joins a window backend, a queue for the UI thread, two worker pools, an event bus and bound
 * services into one application. The run loop claims the single instance, starts the services,
 * hands the thread to the backend and afterwards stops everything again, services in reverse
 * order. Messages from pages are sorted by type: service calls go to the call pool, events to the
 * bus, and window work to the UI queue. The window list, menus and creation hooks are shared under
 * one mutex, which is released before hooks or backend calls run. An application runs once and
 * stays finished.
 */
#include "platform/shell/app.h"

#include <unistd.h>

#include <exception>
#include <filesystem>

#include <fmt/format.h>

#include "base/json_error.h"
#include "embedded/bridge_script.h"
#include "platform/shell/page_message.h"

namespace tellam::platform::shell {

namespace {

// Errors made by the shell itself carry a null `cause`, so the page finds that field here too.
AnswerJson ErrorReply(std::string kind, std::string message) {
    return {{"error", {{"kind", std::move(kind)}, {"message", std::move(message)}, {"cause", nullptr}}}};
}

const AnswerJson kOkReply = {{"ok", true}};

}  // namespace

// A missing backend is refused here, which is why the other methods use `backend_` without
// checking it. Attaching comes after construction, because `weak_from_this` gives nothing until a
// shared_ptr owns the object.
Result<std::shared_ptr<App>> NewApp(AppOptions opts, std::unique_ptr<Backend> backend) {
    if (!backend) return Fail("窗口外壳缺少后端");
    std::shared_ptr<App> app(new App(std::move(opts), std::move(backend)));
    TL_CHECK(app->backend_->Attach(*app));
    return app;
}

// The callbacks given to the bus and the UI queue hold a plain `this`, so they must not run once
// the application is gone; the teardown closes the queue and stops the pools for that reason.
App::App(AppOptions opts, std::unique_ptr<Backend> backend)
    : opts_(std::move(opts)),
      calls_("tellam-call", 2, opts_.maxCallThreads),
      events_("tellam-event", 2, 16),
      bus_(opts_.events, events_, opts_.log, [this](const PanicInfo& p) { Panic(p); },
           [this](const Event& e) { PushToPages(e); }),
      backend_(std::move(backend)) {
    // An exception that escapes a UI task arrives as an exception_ptr, and rethrowing it is the
    // way to get at its text.
    ui_.SetErrorHandler([this](std::exception_ptr ep) {
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            Panic({"ui task", e.what()});
        } catch (...) {
            Panic({"ui task", "unknown exception"});
        }
    });
    // With a default in place, the asset handler can be called without testing for an empty
    // function.
    if (!opts_.assets) {
        opts_.assets = [](const http::Request&, http::Response& resp) {
            resp.status = 404;
            resp.SetHeader("Content-Type", "text/plain; charset=utf-8");
            resp.body = "404 page not found";
        };
    }
    // Wrapped after the default is set, so the middleware gets a callable handler even when the
    // program gave none.
    if (opts_.assetsMiddleware) opts_.assets = opts_.assetsMiddleware(opts_.assets);
}

App::~App() {
    // An application that never went through `Shutdown`, for example one that was never run, does
    // the same teardown here. Windows are destroyed only when this is the UI thread.
    if (!finished_.load()) {
        stop_.request_stop();
        if (OnUiThread()) DestroyAllWindows();
        ui_.Close();
        instance_.reset();
        calls_.Stop();
        events_.Stop();
    }
    std::vector<std::shared_ptr<WindowCore>> cores;
    {
        std::lock_guard lock(mu_);
        // The list is emptied under the lock but the native windows are released outside it, so
        // code reached from there can use methods that lock `mu_`.
        cores.swap(windows_);
    }
    // Handles may keep the cores alive; their native windows must go while
    // the backend still exists.
    for (auto& core : cores) {
        core->MarkGone();
        core->SetNative(nullptr);
    }
}

// --- run loop -----------------------------------------------------------------

Status App::Run() {
    if (!OnUiThread()) return Fail("Run 必须在创建应用的线程上调用");
    // The exchange tests and sets the flag in one step, so two simultaneous calls cannot both
    // pass. After a finished run `finished_` refuses any further one.
    if (finished_.load() || running_.exchange(true)) return Fail("应用已经运行过");

    if (opts_.singleInstance || opts_.claimedInstance) {
        // The instance listener may still hold this callback when the application is going away,
        // so it keeps a weak pointer and drops a launch that comes too late.
        std::weak_ptr<App> weak = weak_from_this();
        auto handler = opts_.singleInstance ? opts_.singleInstance->onSecondLaunch : nullptr;
        auto deliver = [weak, handler](SecondLaunch launch) {
            auto app = weak.lock();
            if (!app || !handler) return;
            app->RunCallback("second launch", [handler, launch = std::move(launch)] { handler(launch); });
        };
        // An instance claimed before the application was built only needs its listener attached.
        // It takes precedence over making a new claim; without a `singleInstance` option there is
        // no handler, and later launches are dropped.
        if (opts_.claimedInstance) {
            instance_ = std::move(opts_.claimedInstance);
            instance_->Attach(std::move(deliver), opts_.log);
        } else {
            auto claimed = SingleInstance::Claim(*opts_.singleInstance, ThisLaunch(opts_.args), std::move(deliver),
                                                 opts_.log);
            if (!claimed) {
                // Shutting down here marks the application finished, so a failed claim cannot be
                // followed by a second attempt on the same object.
                Shutdown();
                return Fail(claimed.error());
            }
            instance_ = std::move(*claimed);
        }
    }

    // Services in the order they came up. A service without a startup hook is listed as well,
    // because it may still have a shutdown hook.
    std::vector<const BoundService*> started;
    auto fail_start = [&](Error err) -> Status {
        for (auto it = started.rbegin(); it != started.rend(); ++it) {
            if ((*it)->Shutdown())
                Ignore((*it)->Shutdown()(), "启动失败后停下已启动的服务，返回的是启动的错误");
        }
        Shutdown();
        return Fail(std::move(err));
    };
    for (const BoundService* s : services_.Services()) {
        if (s->Startup()) {
            // Preset to a failure, so a hook that throws leaves this value in place and takes the
            // same way out as one that returns an error.
            Status st = Fail("启动钩子抛出异常");
            try {
                st = s->Startup()();
            } catch (const std::exception& e) {
                Panic({"startup hook " + s->Name(), e.what()});
            } catch (...) {
                Panic({"startup hook " + s->Name(), "unknown exception"});
            }
            if (!st) return fail_start(Error::Wrap(fmt::format("服务 {} 启动失败", s->Name()), st.error()));
        }
        // Added only after success: when the third service fails, the second and then the first
        // are stopped, but not the third.
        started.push_back(s);
    }
    if (auto st = backend_->BeforeLoop(); !st) return fail_start(st.error());

    Ignore(bus_.Emit({std::string(kApplicationStarted), nullptr, {}}), "启动通知被拒绝时应用照常运行");
    // `Quit` may already have been called, for instance from a startup hook, and then the loop is
    // not entered at all; the steps after it still run.
    if (!quit_requested_.load()) backend_->RunLoop();
    backend_->AfterLoop();

    // The program's own hook runs before the services stop, so it can still use them.
    if (opts_.onShutdown) {
        try {
            opts_.onShutdown();
        } catch (const std::exception& e) {
            Panic({"shutdown hook", e.what()});
        } catch (...) {
            Panic({"shutdown hook", "unknown exception"});
        }
    }
    // In reverse order, a service stops before the ones started ahead of it. A hook that fails or
    // throws is reported and the next one still gets its turn.
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
        if (!(*it)->Shutdown()) continue;
        try {
            if (auto st = (*it)->Shutdown()(); !st) {
                Log(LogLevel::Warn, "服务关闭钩子失败", {{"service", (*it)->Name()}, {"error", st.error().Text()}});
            }
        } catch (const std::exception& e) {
            Panic({"shutdown hook " + (*it)->Name(), e.what()});
        } catch (...) {
            Panic({"shutdown hook " + (*it)->Name(), "unknown exception"});
        }
    }
    Shutdown();
    return Ok();
}

// The order matters. The stop token comes first, so running calls can notice the end. Windows go
// while the UI queue can still be drained. The queue closes before the pools stop, since a worker
// may be waiting there for this very thread. `finished_` is set last.
void App::Shutdown() {
    stop_.request_stop();
    DestroyAllWindows();
    ui_.Close();
    instance_.reset();
    calls_.Stop();
    events_.Stop();
    running_.store(false);
    finished_.store(true);
}

void App::DestroyAllWindows() {
    std::vector<std::shared_ptr<WindowCore>> cores;
    {
        std::lock_guard lock(mu_);
        // A copy, because destroying a window may lead to `WindowGone`, which erases from
        // `windows_`; the copy also keeps each core alive until it is marked gone.
        cores = windows_;
    }
    for (auto& core : cores) {
        if (core->Native() != nullptr) core->Native()->Destroy();
        core->MarkGone();
    }
    // Native windows handed to the queue for deletion go now.
    ui_.Drain();
}

void App::Quit() {
    // The flag covers a loop that has not started yet, the posted task one that is already
    // running. Both are needed, as `Quit` may come at either time.
    quit_requested_.store(true);
    ui_.Post([this] { backend_->QuitLoop(); });
}

void App::Post(std::function<void()> fn) { ui_.Post(std::move(fn)); }

void App::WaitIdle() {
    // Either side may hand work to the other, so go round until one whole
    // round finds both with nothing to do.
    for (;;) {
        // Only the event pool and the UI queue are waited for; a service call on `calls_` may
        // still be running on return.
        events_.WaitIdle();
        bool uiBusy = false;
        if (!ui_.Invoke([&] { uiBusy = ui_.HasWork(); })) return;  // the loop has ended
        // The event pool is asked again after the UI question, because UI work finished in between
        // may have submitted new events.
        if (!uiBusy && events_.Idle()) return;
    }
}

// --- events ---------------------------------------------------------------------

Status App::Emit(std::string name, nlohmann::json data) { return EmitFrom({}, std::move(name), std::move(data)); }

Status App::EmitFrom(std::string sender, std::string name, nlohmann::json data) {
    // A colon marks the shell's own events, so "a:b" is refused from the program. The shell's
    // start notice goes to the bus directly and does not pass this check.
    if (name.find(':') != std::string::npos) {
        return Fail(fmt::format("事件 \"{}\" 是窗口外壳自己的事件，程序不能发送", name));
    }
    return bus_.Emit({std::move(name), std::move(data), std::move(sender)});
}

ListenerId App::On(std::string name, std::function<void(const Event&)> listener) {
    return bus_.On(std::move(name), std::move(listener));
}

void App::Off(ListenerId id) { bus_.Off(id); }

void App::PushToPages(const Event& e) { backend_->PushEvent(e); }

// --- services ---------------------------------------------------------------------

Status App::Bind(BoundService service) { return services_.Bind(std::move(service)); }

std::expected<AnswerJson, CallError> App::Call(std::string_view service, std::string_view method,
                                                   const nlohmann::json& args, std::string window) {
    // The token is the one that `Shutdown` triggers, which lets a long call notice that the
    // application is ending.
    CallContext ctx{std::move(window), stop_.get_token()};
    return services_.Call(service, method, args, ctx, [this](const PanicInfo& p) { Panic(p); });
}

// --- windows ------------------------------------------------------------------------

Result<Window> App::CreateWindow(WindowOptions opts) {
    if (opts.name.empty()) return Fail("窗口名不能为空");
    if (finished_.load()) return Fail(ErrAppFinished);
    WindowState initial;
    initial.title = opts.title;
    if (!opts.deferLoad) initial.url = opts.url;  // no page until it is asked for
    initial.size = {opts.width, opts.height};
    initial.minSize = {opts.minWidth, opts.minHeight};
    initial.maxSize = {opts.maxWidth, opts.maxHeight};
    initial.frameless = opts.frameless;
    initial.resizable = opts.resizable;
    initial.fileDrop = opts.fileDrop;
    if (opts.position) initial.position = *opts.position;
    // The core gets only a weak pointer to the application, which itself owns the core through
    // `windows_`; a strong one would keep both alive for good.
    auto core = std::make_shared<WindowCore>(opts.name, weak_from_this(), initial, events_,
                                             [this](const PanicInfo& p) { Panic(p); });
    // This failure is what the caller gets when the UI queue no longer runs the task, and also
    // when a creation hook closes the new window.
    Result<Window> out = Fail(ErrAppFinished);
    ui_.Invoke([&] {
        std::vector<std::function<void(Window)>> hooks;
        {
            std::lock_guard lock(mu_);
            for (const auto& w : windows_) {
                // Only a living window blocks its name; one that is gone but still listed does
                // not.
                if (w->Name() == opts.name && w->Alive()) {
                    out = Fail(fmt::format("窗口 {} 已经存在", opts.name));
                    return;
                }
            }
        }
        // Created without holding `mu_`, so the backend can call back into methods that take the
        // lock.
        auto native = backend_->CreateNativeWindow(*core, opts);
        if (!native) {
            out = Fail(Error::Wrap(fmt::format("创建窗口 {} 失败", opts.name), native.error()));
            return;
        }
        core->SetNative(std::move(*native));
        {
            std::lock_guard lock(mu_);
            windows_.push_back(core);
            // The hooks are copied so that they run without the lock and may register further
            // hooks, which then count from the next window on.
            hooks = created_hooks_;
        }
        // The hooks run before the window is placed and shown, so they can set it up first; one
        // that throws is reported and does not stop the others.
        for (const auto& hook : hooks) {
            try {
                hook(Window(core));
            } catch (const std::exception& e) {
                Panic({"window created callback", e.what()});
            } catch (...) {
                Panic({"window created callback", "unknown exception"});
            }
        }
        if (core->Native() == nullptr) return;  // a callback closed it
        // When both are given, centring wins over a position.
        if (opts.centred) {
            core->Native()->Centre();
        } else if (opts.position) {
            core->Native()->SetPosition(*opts.position);
        }
        if (!opts.hidden) core->Native()->Show();
        out = Window(core);
    });
    return out;
}

std::optional<Window> App::WindowByName(std::string_view name) {
    if (auto core = FindWindow(name)) return Window(core);
    return std::nullopt;
}

std::shared_ptr<WindowCore> App::FindWindow(std::string_view name) {
    std::lock_guard lock(mu_);
    for (const auto& w : windows_) {
        // A window marked gone can stay in the list until `WindowGone` removes it, so the name
        // alone is not enough.
        if (w->Name() == name && w->Alive()) return w;
    }
    return nullptr;
}

std::vector<std::shared_ptr<WindowCore>> App::OpenWindows() {
    std::lock_guard lock(mu_);
    std::vector<std::shared_ptr<WindowCore>> out;
    for (const auto& w : windows_) {
        if (w->Alive()) out.push_back(w);
    }
    return out;
}

std::vector<Window> App::Windows() {
    std::lock_guard lock(mu_);
    std::vector<Window> out;
    for (const auto& w : windows_) {
        if (w->Alive()) out.emplace_back(w);
    }
    return out;
}

void App::OnWindowCreated(std::function<void(Window)> fn) {
    std::lock_guard lock(mu_);
    created_hooks_.push_back(std::move(fn));
}

void App::WindowGone(WindowCore* core) {
    std::lock_guard lock(mu_);
    // Drops only the application's own reference; handles held elsewhere can keep the core alive
    // after this.
    std::erase_if(windows_, [core](const std::shared_ptr<WindowCore>& w) { return w.get() == core; });
}

Size App::ScreenSize() {
    // Stays at its default value when the UI queue no longer runs the task.
    Size s;
    ui_.Invoke([&] { s = backend_->ScreenSize(); });
    return s;
}

// --- menus -----------------------------------------------------------------------------

void App::SetApplicationMenu(std::shared_ptr<Menu> menu) {
    {
        std::lock_guard lock(mu_);
        app_menu_ = menu;
    }
    if (menu) {
        menu->ForEachText([this](const std::shared_ptr<MenuItem>& item) {
            std::string accel = item->AcceleratorText();
            if (accel.empty()) return;
            // The binding does not keep the menu item alive: once the item is gone, pressing the
            // key does nothing.
            std::weak_ptr<MenuItem> weak = item;
            // False means the shortcut text could not be used; the item stays in the menu without
            // a key, and the warning names it.
            if (!bindings_.Add(accel, [weak](const std::string& window) {
                    if (auto it = weak.lock()) it->Activate({window, nlohmann::json::object()});
                })) {
                Log(LogLevel::Warn, "菜单快捷键无法识别，未绑定", {{"accelerator", accel}, {"item", item->Label()}});
            }
        });
    }
    // A null menu skips the bindings but is still passed on, so the backend learns that there is
    // none.
    ui_.Invoke([&] { backend_->SetApplicationMenu(menu); });
}

std::shared_ptr<Menu> App::ApplicationMenu() const {
    std::lock_guard lock(mu_);
    return app_menu_;
}

Status App::RegisterContextMenu(std::string name, std::shared_ptr<Menu> menu) {
    if (name.empty() || !menu) return Fail("右键菜单需要名称和菜单项");
    std::lock_guard lock(mu_);
    // Registering a name again replaces the menu. A request already waiting on the UI queue holds
    // its own shared_ptr and still shows the earlier one.
    context_menus_[std::move(name)] = std::move(menu);
    return Ok();
}

std::shared_ptr<Menu> App::ContextMenu(std::string_view name) const {
    std::lock_guard lock(mu_);
    auto it = context_menus_.find(name);
    return it == context_menus_.end() ? nullptr : it->second;
}

bool App::DispatchKey(const Accelerator& acc, const std::string& window) {
    auto binding = bindings_.Find(acc);
    if (!binding) return false;
    // The action is only queued for the event pool, so true means that a binding was found, not
    // that its action has finished.
    RunCallback("key binding " + acc.ToString(), [action = binding->action, window] { action(window); });
    return true;
}

// --- backend host -------------------------------------------------------------------------

void App::Panic(const PanicInfo& info) {
    // Without a handler, or when the handler itself throws, the report falls through to the log
    // and is not lost.
    if (opts_.panic) {
        try {
            opts_.panic(info);
            return;
        } catch (...) {
        }
    }
    Log(LogLevel::Error, "窗口外壳回调发生异常", {{"context", info.context}, {"error", info.message}});
}

// Runs program code on the event pool, so a slow callback does not hold up the UI thread, and
// reports an exception under `context` instead of letting it leave the task.
void App::RunCallback(std::string context, std::function<void()> fn) {
    events_.Submit([this, context = std::move(context), fn = std::move(fn)] {
        try {
            fn();
        } catch (const std::exception& e) {
            Panic({context, e.what()});
        } catch (...) {
            Panic({context, "unknown exception"});
        }
    });
}

void App::Log(LogLevel level, std::string_view message, const nlohmann::json& attrs) {
    // Logging also happens inside error handling, so an exception from the log function is
    // swallowed. Null attributes become an empty object, which spares the function that case.
    if (!opts_.log) return;
    try {
        opts_.log(level, message, attrs.is_null() ? nlohmann::json::object() : attrs);
    } catch (...) {
    }
}

void App::ServeAsset(const http::Request& req, http::Response& resp) {
    try {
        opts_.assets(req, resp);
    } catch (const std::exception& e) {
        Panic({"asset handler " + req.path, e.what()});
        // The handler may have filled in part of the response before it threw, so all of it is
        // replaced and nothing half-written remains.
        resp = {};
        resp.status = 500;
        resp.SetHeader("Content-Type", "text/plain; charset=utf-8");
        resp.body = "500 internal error";
    }
}

std::string App::BridgeScript(std::string_view transport, std::string_view window, bool fileDrop) {
    nlohmann::json cfg{{"transport", transport}, {"windowName", window}, {"fileDrop", fileDrop}};
    // With `replace`, bytes that are not valid UTF-8 become the replacement character; by default
    // dump would throw on them. The configuration comes first, so it is defined before the script
    // that follows it runs.
    std::string out = "const __tellamConfig = " + cfg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ";\n";
    if (const auto* f = embedded::kBridgeScript.Find("/bridge.js")) out += f->data;
    return out;
}

// Handles one message from a page and answers through `reply`. A call is answered later, from a
// worker; for window operations, context menus and drops the answer only says that the request was
// accepted, not that it was carried out.
void App::HandlePageMessage(const std::string& window, PageMessage parsed, std::function<void(AnswerJson)> reply) {
    try {
        if (!parsed) return reply(ErrorReply("TypeError", std::move(parsed.error())));
        nlohmann::json msg = std::move(*parsed);
        if (!msg.is_object()) return reply(ErrorReply("TypeError", "消息必须是对象"));
        // `value` gives the default for a missing field but throws when the field has another
        // type, such as a number for "type". The catch at the end turns that into a TypeError for
        // the page.
        const std::string type = msg.value("type", "");
        // Arguments and event data are moved out of the message, never
        // copied: they can be large, and copying a tree recurses.
        if (type == "call") {
            std::string service = msg.value("service", "");
            std::string method = msg.value("method", "");
            nlohmann::json args = nlohmann::json::array();
            if (auto it = msg.find("args"); it != msg.end()) args = std::move(*it);
            // On the call pool, a slow service does not hold up later messages. `reply` is copied
            // into the task because it is still needed here when the pool refuses the work.
            bool queued = calls_.Submit([this, window, service, method, args = std::move(args), reply] {
                auto r = Call(service, method, args, window);
                reply(r ? AnswerJson{{"result", std::move(*r)}} : AnswerJson{{"error", r.error().ToJson()}});
            });
            if (!queued) reply(ErrorReply("RuntimeError", "程序正在退出"));
            return;
        }
        if (type == "emit") {
            nlohmann::json data;
            if (auto it = msg.find("data"); it != msg.end()) data = std::move(*it);
            // The sender is the window the message came through, not a name taken from the
            // message, so a page cannot speak for another window.
            auto st = bus_.EmitFromPage({msg.value("name", ""), std::move(data), window});
            return reply(st ? kOkReply : ErrorReply("EventRefused", st.error().Text()));
        }
        // Null when the window has closed in the meantime. The messages below then do nothing to a
        // window but still get their answer.
        auto core = FindWindow(window);
        if (type == "ready") {
            if (core) core->Fire({WindowEventKind::RuntimeReady, window, {}, {}});
            return reply(kOkReply);
        }
        if (type == "window") {
            std::string op = msg.value("op", "");
            // Window operations touch the native window, so they are handed to the UI thread; the
            // shared pointer keeps the core alive while the task waits.
            if (core) ui_.Post([this, core, op] { HandleWindowOp(core, op); });
            return reply(kOkReply);
        }
        if (type == "contextmenu") {
            std::string name = msg.value("menu", "");
            auto menu = ContextMenu(name);
            if (!menu) {
                Log(LogLevel::Warn, "页面请求的右键菜单未登记", {{"menu", name}, {"window", window}});
                return reply(ErrorReply("ReferenceError", fmt::format("右键菜单 {} 未登记", name)));
            }
            std::string data = msg.value("data", "");
            Position at{msg.value("x", 0), msg.value("y", 0)};
            if (core) {
                ui_.Post([this, core, menu, data, at] {
                    // Checked again, as the window may have closed while the task was in the
                    // queue.
                    if (core->Alive()) backend_->ShowContextMenu(*core, menu, data, at);
                });
            }
            return reply(kOkReply);
        }
        if (type == "drop") {
            if (core) ui_.Post([this, core, msg] { HandleDrop(core, msg); });
            return reply(kOkReply);
        }
        reply(ErrorReply("TypeError", fmt::format("未知的消息类型 \"{}\"", type)));
    } catch (const nlohmann::json::exception& e) {
        const Error why = JsonError(e);
        Log(LogLevel::Warn, "页面消息格式不对", {{"window", window}, {"error", why.LogText()}});
        reply(ErrorReply("TypeError", "消息格式不对：" + why.Text()));
    }
}

void App::HandleWindowOp(const std::shared_ptr<WindowCore>& core, const std::string& op) {
    Window w(core);
    if (op == "show") w.Show();
    else if (op == "hide") w.Hide();
    else if (op == "close") w.Close();
    else if (op == "minimise") w.Minimise();
    else if (op == "toggleMaximise") w.ToggleMaximise();
    else if (op == "startDrag") {
        // This one goes to the native window directly instead of through the `Window` handle, so
        // it needs its own check that the window is still there.
        if (core->Alive() && core->Native() != nullptr) core->Native()->StartDrag();
    } else {
        Log(LogLevel::Warn, "页面请求了未知的窗口操作", {{"op", op}, {"window", core->Name()}});
    }
}

void App::HandleDrop(const std::shared_ptr<WindowCore>& core, const nlohmann::json& msg) {
    // Dropped files count only for a living window that was created with file dropping enabled.
    if (!core->Alive() || core->Native() == nullptr || !core->State().fileDrop) return;
    FilesDropped drop;
    // The paths come from the native window and never from the message, so a page that sends
    // "drop" without a real one gets no event.
    drop.paths = core->Native()->TakeDroppedPaths();
    if (drop.paths.empty()) return;
    // The fields are read in order, and a bad one ends the reading: with a number as `elementId`,
    // x and y are kept, the later fields stay unset, and the event is still fired.
    try {
        drop.x = msg.value("x", 0);
        drop.y = msg.value("y", 0);
        drop.elementId = msg.value("elementId", "");
        drop.dropTarget = msg.value("dropTarget", "");
        if (msg.contains("classList")) drop.classList = msg["classList"].get<std::vector<std::string>>();
    } catch (const nlohmann::json::exception&) {
        // Details are a courtesy of the page; the paths still count.
    }
    core->Fire({WindowEventKind::FilesDropped, core->Name(), {}, std::move(drop)});
}

}  // namespace tellam::platform::shell
