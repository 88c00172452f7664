/*
 * Wires the WeChat link together: each getter hands a builder to its Lazy member, and the builder
 * collects what it needs from the other getters here and from other areas of the container.
 * Wxchat() serves the monitor run, the notifier and the launcher, while the name mapper serves the
 * notifier and auto-open. A dependency that fails ends the builder with its error through TL_TRY.
 * The shell, the presenter and the openers are looked up at the time of use, so the objects that
 * need them can be built earlier. BindAutoPos() joins auto-open and the runner to the shell at
 * start-up.
 */
#include "app/wire_wechat.h"

#include <chrono>

#include "app/wire_admin.h"
#include "app/wire_bills.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_members.h"
#include "app/wire_stored_value.h"
#include "base/clock.h"
#include "controller/events.h"
#include "controller/recharge/recharge_controller.h"
#include "controller/wechat/wechat_app.h"
#include "controller/wechat/wechat_auto_pos.h"
#include "platform/desktop/client_desktop.h"
#include "platform/desktop/wxchat.h"
#include "platform/desktop/x11_client_desktop.h"
#include "platform/desktop/x11_window_system.h"
#include "service/wechat/wechat_auto_pos_runner.h"
#include "service/wechat/wechat_launcher.h"
#include "service/wechat/wechat_name_mapper.h"
#include "service/wechat/wechat_notifier.h"

namespace tellam::app {

using namespace std::chrono_literals;

Result<std::shared_ptr<platform::desktop::Wxchat>> WechatArea::Wxchat() {
    return wxchat_.Get(c_.TraceLog(), "wxchat", []() -> Result<std::shared_ptr<platform::desktop::Wxchat>> {
        // Connections of their own, opened on first use: a run without a
        // display only finds no client.
        std::shared_ptr<platform::desktop::WindowSystem> windows = platform::desktop::NewX11WindowSystem();
        return std::make_shared<platform::desktop::Wxchat>(platform::desktop::NewX11ClientDesktop(), windows);
    });
}

// Held apart from Wxchat(), so that the monitor and the launcher can be built without a clipboard.
Result<std::shared_ptr<platform::desktop::Clipboard>> WechatArea::Clipboard() {
    return clipboard_.Get(c_.TraceLog(), "wxchat clipboard",
                          []() -> Result<std::shared_ptr<platform::desktop::Clipboard>> {
                              return platform::desktop::NewX11Clipboard();
                          });
}

Result<std::shared_ptr<service::WechatNameMapper>> WechatArea::NameMapper() {
    return mapper_.Get(c_.TraceLog(), "NewWechatNameMapper", [this]() -> Result<std::shared_ptr<service::WechatNameMapper>> {
        CoreArea& core = c_.Area<CoreArea>();
        auto cfg = TL_TRY(core.Config());
        return service::NewWechatNameMapper(cfg, TL_TRY(core.Logger()));
    });
}

Result<std::shared_ptr<service::WechatAutoPosRunner>> WechatArea::Runner() {
    return runner_.Get(c_.TraceLog(), "NewWechatAutoPosRunner",
                       [this]() -> Result<std::shared_ptr<service::WechatAutoPosRunner>> {
                           auto log = TL_TRY(c_.Area<CoreArea>().Logger());
                           auto wx = TL_TRY(Wxchat());
                           auto events = c_.Area<HostArea>().Events();
                           // Captures copies of the pointers and not `this`, so a run never
                           // reaches back into the area. The stop token is what ends it.
                           auto run = [wx, log, events](std::stop_token stop) {
                               // The monitor is local to the run: each call starts with a new one,
                               // and nothing it noted in an earlier run carries over.
                               platform::desktop::WechatMonitor monitor(
                                   500ms, [wx] { return wx->Capture(); },
                                   [events](const std::string& title, platform::desktop::WindowId handle) {
                                       // Nobody hears it before the application exists.
                                       events->Emit("wechat-chat-opened", {{"title", title}, {"handle", handle}});
                                   },
                                   [log](const Error& e) {
                                       // A capture error is only logged, at debug level, and is
                                       // not passed on to the caller of the run. The message says
                                       // that sampling failed and the ledger is kept.
                                       log->Log(infra::logger::Level::Debug, "wxchat: 采样失败，保留台账", {{"error", e}});
                                   });
                               // The lambda below may hold this by reference because SystemClock()
                               // returns an instance with static storage, which outlives the
                               // monitor.
                               const base::Clock& clock = base::SystemClock();
                               monitor.Run(stop, [&clock] { return clock.Now(); },
                                           platform::desktop::SleepUntilOrStopped);
                           };
                           return service::NewWechatAutoPosRunner(log, run);
                       });
}

// All parts are built first, so a failing config, logger, member service, mapper, window access or
// clipboard means no notifier at all rather than one with a part missing.
Result<std::shared_ptr<service::WechatNotifier>> WechatArea::Notifier() {
    return notifier_.Get(c_.TraceLog(), "NewWechatNotifier", [this]() -> Result<std::shared_ptr<service::WechatNotifier>> {
        CoreArea& core = c_.Area<CoreArea>();
        auto cfg = TL_TRY(core.Config());
        auto log = TL_TRY(core.Logger());
        auto members = TL_TRY(c_.Area<MembersArea>().MemberService());
        auto mapper = TL_TRY(NameMapper());
        service::WechatNotifier::Desk desk;
        desk.wxchat = TL_TRY(Wxchat());
        desk.clipboard = TL_TRY(Clipboard());
        HostArea& host = c_.Area<HostArea>();
        // Asked at each call and not once here: the notifier may be built before the shell exists,
        // and a value taken now would stay false. The host area is held by reference and must
        // outlive the notifier.
        desk.shellStarted = [&host] { return host.Shell() != nullptr; };
        return service::NewWechatNotifier(cfg, log, service::WechatMembersOf(members), mapper, std::move(desk));
    });
}

Result<std::shared_ptr<controller::WechatAutoPos>> WechatArea::AutoPos() {
    return autoPos_.Get(c_.TraceLog(), "wechat auto-open", [this]() -> Result<std::shared_ptr<controller::WechatAutoPos>> {
        CoreArea& core = c_.Area<CoreArea>();
        auto cfg = TL_TRY(core.Config());
        auto log = TL_TRY(core.Logger());
        auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
        auto members = TL_TRY(c_.Area<MembersArea>().MemberService());
        auto mapper = TL_TRY(NameMapper());
        HostArea& host = c_.Area<HostArea>();
        // The first two functions hold `this` and the third holds the host area by reference, so
        // both areas must outlive the auto-open object.
        controller::WechatContactWindows windows;
        // Built when a chat first asks for it, and brought to the front: the
        // operator is looking at WeChat, not at the program.
        windows.pos = [this](uint64_t memberID) {
            return c_.Area<BillsArea>().OpenPos(memberID, controller::Present::Yes);
        };
        windows.recharge = [this](uint64_t memberID) -> Status {
            // Fetched inside the call: if the recharge controller can't be built, the error comes
            // back as the status of this one request, and auto-open itself is still built.
            auto recharge = TL_TRY(c_.Area<StoredValueArea>().RechargeController());
            return recharge->ShowRechargeWindow(memberID, controller::Present::Yes);
        };
        // Openers() is read when a detail window is wanted, so the member opener has to be in
        // place by then, not when auto-open is built.
        windows.memberDetail = [&host](uint64_t id) { return host.Openers().member->OpenDetailWindow(id); };
        return std::make_shared<controller::WechatAutoPos>(cfg, log, guard, service::WechatMembersOf(members), mapper,
                                                           std::move(windows));
    });
}

Result<std::shared_ptr<service::WechatLauncher>> WechatArea::Launcher() {
    return launcher_.Get(c_.TraceLog(), "wechatclient.NewLauncher",
                         [this]() -> Result<std::shared_ptr<service::WechatLauncher>> {
                             auto log = TL_TRY(c_.Area<CoreArea>().Logger());
                             auto wx = TL_TRY(Wxchat());
                             HostArea& host = c_.Area<HostArea>();
                             auto present = [&host](platform::desktop::WindowId id) {
                                 // Looked up on each call, since there may be no presenter yet;
                                 // the answer is then false and no window is touched. The local
                                 // variable makes the test and the call use the same presenter.
                                 auto presenter = host.Presenter();
                                 return presenter && presenter->PresentHandle(id);
                             };
                             return service::NewWechatLauncher(log, wx, present);
                         });
}

Result<std::shared_ptr<controller::WechatAppController>> WechatArea::AppController() {
    return app_.Get(c_.TraceLog(), "WechatApp", [this]() -> Result<std::shared_ptr<controller::WechatAppController>> {
        auto cfg = TL_TRY(c_.Area<CoreArea>().Config());
        auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
        // The launcher comes last, so a failing config or guard returns before the launcher and
        // its window access are asked for.
        return controller::NewWechatAppController(cfg, guard, TL_TRY(Launcher()));
    });
}

Status WechatArea::BindAutoPos() {
    auto shell = c_.Area<HostArea>().Shell();
    // Without a shell there is nothing to bind to: start-up goes on with Ok, and neither auto-open
    // nor the runner is built. The shell must therefore exist before this call for auto-open to
    // take effect.
    if (!shell) return Ok();
    auto cfg = TL_TRY(c_.Area<CoreArea>().Config());
    auto link = TL_TRY(AutoPos());
    auto runner = TL_TRY(Runner());
    controller::BindWechatAutoPos(shell, link, *runner, *cfg);
    return Ok();
}

// Passes a function that gets the controller, not the controller itself. This method has no way to
// return an error, so building the controller, and failing at it, is left to whoever calls that
// function. The function holds `this`, so the area must outlive the provider.
controller::ServiceProvider WechatArea::WechatAppProvider() {
    return controller::ProvideService<controller::WechatAppController>(
        "WechatApp", [this] { return AppController(); }, controller::BindWechatApp);
}

}  // namespace tellam::app
