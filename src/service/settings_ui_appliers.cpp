/*
 * Connects the settings appliers to the desktop shell, the global hotkeys and the application
 * menu, mostly by forwarding to infra::ui. The application and the menu are fetched from their
 * source functions at each use and never kept, so an applier can be built before they exist. The
 * hotkey object is held from construction on; the menu applier takes one too, because capture acts
 * on hotkeys and menu together.
 */
#include "service/settings_ui_appliers.h"

#include "infra/ui/autostart_reconcile.h"
#include "infra/ui/normalize_accelerator.h"

namespace tellam::service {
namespace {

namespace ui = infra::ui;

class ShellAutostart final : public AutostartApplier {
public:
    explicit ShellAutostart(AppSource app) : app_(std::move(app)) {}
    Status ApplyAutostart(bool autostart, bool minimized) override {
        // Calling an empty std::function would throw, so the source itself is tested first. A
        // missing source and one that answers null both end in ErrAppNotReady.
        auto app = app_ ? app_() : nullptr;
        if (!app) return Fail(ErrAppNotReady);
        return ui::ApplyAutostart(*app, autostart, minimized);
    }

private:
    AppSource app_;
};

class Hotkeys final : public HotkeyApplier {
public:
    // The pointer must not be null, as Items, Values and Apply dereference it.
    explicit Hotkeys(std::shared_ptr<ui::GlobalHotkeys> hotkeys) : hotkeys_(std::move(hotkeys)) {}
    std::optional<std::string> NormalizeAccelerator(std::string_view text) const override {
        return ui::NormalizeAccelerator(text);
    }
    std::vector<ui::GlobalShortcutItem> Items() const override { return hotkeys_->Items(); }
    AcceleratorMap Values() const override { return hotkeys_->Values(); }
    Status Apply(const AcceleratorMap& values, const std::set<std::string, std::less<>>& tolerated) override {
        return hotkeys_->Apply(values, tolerated);
    }
    void WriteConfig(infra::config::Config& cfg, const AcceleratorMap& values) override {
        ui::WriteGlobalShortcutConfig(cfg, values);
    }

private:
    std::shared_ptr<ui::GlobalHotkeys> hotkeys_;
};

class MenuShortcuts final : public MenuShortcutApplier {
public:
    MenuShortcuts(MenuSource menu, std::shared_ptr<ui::GlobalHotkeys> hotkeys)
        : menu_(std::move(menu)), hotkeys_(std::move(hotkeys)) {}

    Result<std::vector<ui::MenuShortcutAction>> CurrentActions() const override {
        // The temporary shared_ptr lives until the end of the full expression, so the raw pointer
        // stays valid for the call. It is null while there is no menu.
        return ui::CurrentMenuShortcutActions(current().get());
    }
    Result<AcceleratorMap> CurrentOverrides() const override {
        return ui::CurrentMenuShortcutOverrides(current().get());
    }
    // A copy of the fixed table, which needs no menu, unlike CurrentActions.
    std::vector<ui::MenuShortcutAction> ActionTable() const override {
        return {ui::kMenuShortcutActions.begin(), ui::kMenuShortcutActions.end()};
    }
    ui::MenuShortcutMerge Merge(const AcceleratorMap& stored, const std::vector<ui::MenuShortcutValue>& items,
                                const std::vector<ui::MenuShortcutAction>& visible,
                                const std::vector<ui::MenuShortcutAction>& table) const override {
        return ui::MergeMenuShortcutOverrides(stored, items, visible, table);
    }
    Status SetAcceleratorCapture(bool on) override {
        return ui::SetAcceleratorCapture(*hotkeys_, current().get(), on);
    }
    void ReloadShortcuts() override {
        // Without a menu there is nothing to rebuild, so the call does nothing. The local pointer
        // keeps the menu alive during the reload.
        if (auto menu = current()) menu->ReloadShortcuts();
    }

private:
    std::shared_ptr<ui::AppMenu> current() const { return menu_ ? menu_() : nullptr; }

    MenuSource menu_;
    std::shared_ptr<ui::GlobalHotkeys> hotkeys_;
};

}  // namespace

std::shared_ptr<AutostartApplier> NewAutostartApplier(AppSource app) {
    return std::make_shared<ShellAutostart>(std::move(app));
}

std::shared_ptr<HotkeyApplier> NewHotkeyApplier(std::shared_ptr<ui::GlobalHotkeys> hotkeys) {
    return std::make_shared<Hotkeys>(std::move(hotkeys));
}

std::shared_ptr<MenuShortcutApplier> NewMenuShortcutApplier(MenuSource menu,
                                                            std::shared_ptr<ui::GlobalHotkeys> hotkeys) {
    return std::make_shared<MenuShortcuts>(std::move(menu), std::move(hotkeys));
}

}  // namespace tellam::service
