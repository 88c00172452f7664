/*
 * Adapts the host's autostart, global hotkeys and menu to the interfaces that the settings service
 * calls. The classes keep no settings themselves and mostly forward. The application and the menu
 * are fetched through a function on each use, so an applier made before start-up works once they
 * exist. One hotkeys object can be shared by two appliers, so that accelerator capture acts on the
 * same hotkeys that Apply sets.
 */
#include "host/settings_appliers.h"

#include "host/autostart_reconcile.h"
#include "service/desktop/normalize_accelerator.h"

namespace tellam::host {
namespace {


class ShellAutostart final : public service::AutostartApplier {
public:
    explicit ShellAutostart(AppSource app) : app_(std::move(app)) {}
    Status ApplyAutostart(bool autostart, bool minimized) override {
        // An empty source counts like one that answers null. The local pointer also keeps the
        // application alive until the call is done.
        auto app = app_ ? app_() : nullptr;
        if (!app) return Fail(service::ErrAppNotReady);
        return host::ApplyAutostart(*app, autostart, minimized);
    }

private:
    AppSource app_;
};

// Needs a non-null hotkeys object, as the forwarding calls dereference it unchecked.
class Hotkeys final : public service::HotkeyApplier {
public:
    explicit Hotkeys(std::shared_ptr<GlobalHotkeys> hotkeys) : hotkeys_(std::move(hotkeys)) {}
    std::optional<std::string> NormalizeAccelerator(std::string_view text) const override {
        return service::NormalizeAccelerator(text);
    }
    std::vector<service::GlobalShortcutItem> Items() const override { return hotkeys_->Items(); }
    service::AcceleratorMap Values() const override { return hotkeys_->Values(); }
    Status Apply(const service::AcceleratorMap& values, const std::set<std::string, std::less<>>& tolerated) override {
        return hotkeys_->Apply(values, tolerated);
    }
    // Stores the values it is given, not those hotkeys_ currently holds, so the caller decides
    // what is written.
    void WriteConfig(infra::config::Config& cfg, const service::AcceleratorMap& values) override {
        service::WriteGlobalShortcutConfig(cfg, values);
    }

private:
    std::shared_ptr<GlobalHotkeys> hotkeys_;
};

class MenuShortcuts final : public service::MenuShortcutApplier {
public:
    MenuShortcuts(MenuSource menu, std::shared_ptr<GlobalHotkeys> hotkeys)
        : menu_(std::move(menu)), hotkeys_(std::move(hotkeys)) {}

    Result<std::vector<service::MenuShortcutAction>> CurrentActions() const override {
        // A null menu is passed on, and the called function answers it with ErrAppNotReady. The
        // temporary shared pointer lives until the call returns, which keeps the raw pointer valid
        // during it.
        return CurrentMenuShortcutActions(Current().get());
    }
    Result<service::AcceleratorMap> CurrentOverrides() const override {
        return CurrentMenuShortcutOverrides(Current().get());
    }
    std::vector<service::MenuShortcutAction> ActionTable() const override {
        // Copies the whole fixed table and needs no menu, unlike CurrentActions.
        return {service::kMenuShortcutActions.begin(), service::kMenuShortcutActions.end()};
    }
    service::MenuShortcutMerge Merge(const service::AcceleratorMap& stored, const std::vector<service::MenuShortcutValue>& items,
                                const std::vector<service::MenuShortcutAction>& visible,
                                const std::vector<service::MenuShortcutAction>& table) const override {
        return service::MergeMenuShortcutOverrides(stored, items, visible, table);
    }
    Status SetAcceleratorCapture(bool on) override {
        return host::SetAcceleratorCapture(*hotkeys_, Current().get(), on);
    }
    void ReloadShortcuts() override {
        // Without a menu there is nothing to reload, and the caller gets no sign of it.
        if (auto menu = Current()) menu->ReloadShortcuts();
    }

private:
    std::shared_ptr<AppMenu> Current() const { return menu_ ? menu_() : nullptr; }

    MenuSource menu_;
    std::shared_ptr<GlobalHotkeys> hotkeys_;
};

}  // namespace

std::shared_ptr<service::AutostartApplier> NewAutostartApplier(AppSource app) {
    return std::make_shared<ShellAutostart>(std::move(app));
}

std::shared_ptr<service::HotkeyApplier> NewHotkeyApplier(std::shared_ptr<GlobalHotkeys> hotkeys) {
    return std::make_shared<Hotkeys>(std::move(hotkeys));
}

std::shared_ptr<service::MenuShortcutApplier> NewMenuShortcutApplier(MenuSource menu,
                                                            std::shared_ptr<GlobalHotkeys> hotkeys) {
    return std::make_shared<MenuShortcuts>(std::move(menu), std::move(hotkeys));
}

}  // namespace tellam::host
