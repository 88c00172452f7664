/*
 * Lists, focuses and closes the program's visible windows other than the main one, and announces
 * when that set may have changed. Every request starts from the shell's live window list, so
 * nothing is remembered between calls; the popup pool only contributes titles. Watching attaches
 * to existing and future windows, and each show, hide or closing event leads to a delayed
 * "popup-windows-changed" event. The class at the end offers the same functions through an
 * interface and looks up the app anew on each call.
 */
#include "host/popup_windows.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "infra/crashlog/crashlog.h"

namespace tellam::host {

namespace shell = platform::shell;

namespace {

constexpr std::string_view kMainWindow = "main";
constexpr std::string_view kUnknownTitle = "弹出窗口";

struct KnownWindow {
    std::string_view name;
    std::string_view title;
};
// Titles for windows that the pool does not list; they also fix the order of these two in the
// result.
constexpr std::array<KnownWindow, 2> kKnownWindows{{{"login", "登录"}, {"updater", "软件更新"}}};

// std::string's ordering compares bytes (char_traits<char>::compare is
// memcmp-like on unsigned bytes), which is the order the list promises.
std::set<std::string> visiblePopupNames(shell::App& app) {
    // A set gives a stable order and merges windows that share a name.
    std::set<std::string> out;
    for (const auto& w : app.Windows()) {
        const std::string& name = w.Name();
        // A window without a name could not be addressed by the focus and close requests.
        if (name.empty() || name == kMainWindow) continue;
        if (w.IsVisible()) out.insert(name);
    }
    return out;
}

// Applies the same conditions as the listing, but at the time of the request: a window hidden or
// closed since it was listed yields nullopt.
std::optional<shell::Window> popupTarget(const std::shared_ptr<shell::App>& app, std::string_view name) {
    if (!app || name.empty() || name == kMainWindow) return std::nullopt;
    auto w = app->WindowByName(name);
    if (!w || !w->IsVisible()) return std::nullopt;
    return w;
}

// Merges three sources in order: pool, known windows, then whatever else is visible. With "login"
// and "a" visible and "a" pooled as "T", the result is a/"T", then login/"登录".
std::vector<PopupWindow> collectPopupWindows(const std::set<std::string>& visible,
                                             const std::vector<windowpool::Popup>& pooled) {
    std::vector<PopupWindow> out;
    std::set<std::string> listed;
    auto add = [&](const std::string& name, std::string title) {
        // The first source to name a window decides its title. Visibility is tested first, so
        // hidden pooled popups are left out.
        if (!visible.contains(name) || !listed.insert(name).second) return;
        out.push_back({name, std::move(title)});
    };
    for (const auto& p : pooled) add(p.Name, p.Title);
    for (const auto& k : kKnownWindows) add(std::string(k.name), std::string(k.title));
    for (const auto& name : visible) add(name, std::string(kUnknownTitle));
    return out;
}

void NotifyLater(const std::weak_ptr<shell::App>& weak, const std::shared_ptr<infra::logger::Logger>& log) {
    infra::crashlog::Go(log, "popup-windows-notify", [weak] {
        // The state is read after this wait, not when the event fires. Each event starts its own
        // wait, so a burst sends several notifications, each with the state found at that time.
        std::this_thread::sleep_for(kPopupNotifyDelay);
        auto app = weak.lock();
        // The thread holds no strong reference while it sleeps, so a pending notification does not
        // keep the app alive.
        if (!app) return;
        Ignore(app->Emit("popup-windows-changed", HasOpenPopupWindows(app)),
               "弹出窗口的状态下次变化时再通知");
    });
}

void watchPopupWindow(const std::weak_ptr<shell::App>& weak, const std::shared_ptr<infra::logger::Logger>& log,
                      const shell::Window& w) {
    if (!w || w.Name() == kMainWindow) return;
    auto notify = [weak, log](const shell::WindowEvent&) { NotifyLater(weak, log); };
    w.On(shell::WindowEventKind::Shown, notify);
    w.On(shell::WindowEventKind::Hidden, notify);
    w.OnClosing([weak, log](shell::ClosingEvent&) { NotifyLater(weak, log); });
}

}  // namespace

std::vector<PopupWindow> OpenPopupWindows(const std::shared_ptr<shell::App>& app, const windowpool::PopupPool* pool) {
    if (!app) return {};
    auto visible = visiblePopupNames(*app);
    std::vector<windowpool::Popup> pooled;
    if (pool != nullptr) pooled = pool->Popups();
    return collectPopupWindows(visible, pooled);
}

bool HasOpenPopupWindows(const std::shared_ptr<shell::App>& app) { return app && !visiblePopupNames(*app).empty(); }

void FocusPopupWindow(const std::shared_ptr<shell::App>& app, const std::shared_ptr<infra::logger::Logger>& log,
                      std::string_view name) {
    auto target = popupTarget(app, name);
    if (!target) {
        if (log) log->Warn("忽略聚焦请求：窗口名不在已打开窗口清单内", {{"name", name}});
        return;
    }
    // Restores a minimised window first and asks for focus last, once it is shown.
    target->Restore();
    target->Show();
    target->Focus();
}

void ClosePopupWindow(const std::shared_ptr<shell::App>& app, const std::shared_ptr<infra::logger::Logger>& log,
                      std::string_view name) {
    auto target = popupTarget(app, name);
    if (!target) {
        if (log) log->Warn("忽略关闭请求：窗口名不在已打开窗口清单内", {{"name", name}});
        return;
    }
    target->Close();
}

int CloseAllPopupWindows(const std::shared_ptr<shell::App>& app, const std::shared_ptr<infra::logger::Logger>& log) {
    if (!app) return 0;
    int closed = 0;
    // Iterates over a snapshot of names, so closing windows cannot disturb the loop. Each is
    // looked up again, and one that vanished meanwhile is skipped and not counted.
    for (const auto& name : visiblePopupNames(*app)) {
        auto target = popupTarget(app, name);
        if (!target) continue;
        target->Close();
        ++closed;
    }
    if (closed > 0 && log) log->Info("已关闭全部弹出窗口", {{"count", closed}});
    return closed;
}

void WatchPopupWindows(const std::shared_ptr<shell::App>& app, const std::shared_ptr<infra::logger::Logger>& log) {
    if (!app) return;
    // The callbacks are handed to the app itself, so a strong pointer in them could keep it alive.
    std::weak_ptr<shell::App> weak = app;
    // Registered before the existing windows are walked, so one created in between is not missed.
    app->OnWindowCreated([weak, log](shell::Window w) { watchPopupWindow(weak, log, w); });
    for (const auto& w : app->Windows()) watchPopupWindow(weak, log, w);
}

namespace {

// Takes a function instead of an app so that it can be created before the app exists. Until then
// the list is empty and Ready is false; focus and close requests are logged and dropped.
class ShellOpenWindows final : public service::OpenWindows {
public:
    ShellOpenWindows(std::function<std::shared_ptr<shell::App>()> app, std::shared_ptr<windowpool::PopupPool> pool,
                     std::shared_ptr<infra::logger::Logger> log)
        : app_(std::move(app)), pool_(std::move(pool)), log_(log ? std::move(log) : infra::logger::NewDiscard()) {}

    bool Ready() const override { return Current() != nullptr; }
    std::vector<PopupWindow> List() const override { return OpenPopupWindows(Current(), pool_.get()); }
    void Focus(std::string_view name) override { FocusPopupWindow(Current(), log_, name); }
    void Close(std::string_view name) override { ClosePopupWindow(Current(), log_, name); }
    void CloseAll() override { CloseAllPopupWindows(Current(), log_); }

private:
    // An empty function counts as no app.
    std::shared_ptr<shell::App> Current() const { return app_ ? app_() : nullptr; }

    std::function<std::shared_ptr<shell::App>()> app_;
    std::shared_ptr<windowpool::PopupPool> pool_;
    std::shared_ptr<infra::logger::Logger> log_;
};

}  // namespace

std::shared_ptr<service::OpenWindows> NewOpenWindows(std::function<std::shared_ptr<shell::App>()> app,
                                                     std::shared_ptr<windowpool::PopupPool> pool,
                                                     std::shared_ptr<infra::logger::Logger> log) {
    return std::make_shared<ShellOpenWindows>(std::move(app), std::move(pool), std::move(log));
}

}  // namespace tellam::host
