/*
 * Plain structs whose Schema ties each member to its JSON key, with rules and a label where a save
 * needs checking. Most simple groups use one record for both reading and saving; the shortcut
 * groups have separate save requests, because a reply also carries labels, defaults or
 * registration state. The rules judge one submitted field at a time, so checks that need other
 * fields or the state of the program are made in the services.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "service/desktop/global_shortcuts.h"

// The records the settings screen reads and saves, one per group. Each
// declares its JSON keys, rules and Chinese labels once; saves are decoded
// and validated from the same declaration.
namespace tellam::service {


struct StartupSettings {
    bool Autostart = false;
    // Counts only together with Autostart. The schema has no rule for the pair: a save of false
    // and true is accepted and stored as false and false.
    bool MinimizeToTray = false;

    // Defaulted equality compares each member in turn, so a member added later is compared without
    // a change here.
    bool operator==(const StartupSettings&) const = default;
    // A new member needs an entry here as well as its declaration, or it has no JSON key and a
    // save cannot fill it.
    static constexpr auto Schema() {
        using R = StartupSettings;
        namespace v = infra::validator;
        return v::Record<R>("StartupSettings", v::Field("Autostart", &R::Autostart, "autostart"),
                            v::Field("MinimizeToTray", &R::MinimizeToTray, "minimizeToTray"));
    }
};

// These take the enum's own text, so code that compares raw config strings cannot drift from what
// the record accepts.
inline constexpr std::string_view kCheckoutShortcutCtrlEnter = model::CheckoutShortcut::kCtrlEnter;
inline constexpr std::string_view kCheckoutShortcutEnter = model::CheckoutShortcut::kEnter;

// An enumeration of a group starts empty, not at its default: a save that
// leaves it out is told that it is required (or, for the cash desk page,
// keeps the stored choice).
struct ShortcutSettings {
    model::CheckoutShortcut Checkout{""};

    bool operator==(const ShortcutSettings&) const = default;
    static constexpr auto Schema() {
        using R = ShortcutSettings;
        namespace v = infra::validator;
        // "required" refuses the empty start value and "oneof" a text outside the enumeration; the
        // label names the field in Chinese for the person saving.
        return v::Record<R>("ShortcutSettings", v::Field("Checkout", &R::Checkout, "checkout",
                                                         "required,oneof", "结账快捷键"));
    }
};

// Used for replies. The list is empty when no hotkey helper is present, which a reader cannot tell
// from having no hotkeys.
struct GlobalShortcutSettings {
    std::vector<GlobalShortcutItem> Items;

    static constexpr auto Schema() {
        using R = GlobalShortcutSettings;
        namespace v = infra::validator;
        return v::Record<R>("GlobalShortcutSettings", v::Field("Items", &R::Items, "items"));
    }
};

// One submitted accelerator, of a global hotkey or of a menu item.
struct ShortcutSaveItem {
    // In a save of global hotkeys, an ID that is not among the current items is skipped without an
    // error.
    std::string ID;
    // For a global hotkey an empty text clears it. There is no rule in the schema because the
    // service has to normalise the text first, and it reports a bad one under the item's own ID.
    std::string Accelerator;

    static constexpr auto Schema() {
        using R = ShortcutSaveItem;
        namespace v = infra::validator;
        return v::Record<R>("ShortcutSaveItem", v::Field("ID", &R::ID, "id"),
                            v::Field("Accelerator", &R::Accelerator, "accelerator"));
    }
};
using GlobalShortcutSaveItem = ShortcutSaveItem;
using MenuShortcutSaveItem = ShortcutSaveItem;

// Need not list every hotkey: an action left out keeps its present accelerator. To clear one, send
// it with an empty accelerator instead of dropping it.
struct GlobalShortcutSaveRequest {
    std::vector<GlobalShortcutSaveItem> Items;

    static constexpr auto Schema() {
        using R = GlobalShortcutSaveRequest;
        namespace v = infra::validator;
        return v::Record<R>("GlobalShortcutSaveRequest", v::Field("Items", &R::Items, "items"));
    }
};

// The items are merged over the stored overrides. Problems come back on fields named "menu." plus
// the ID, where the hotkey request uses "items.".
struct MenuShortcutSaveRequest {
    std::vector<MenuShortcutSaveItem> Items;

    static constexpr auto Schema() {
        using R = MenuShortcutSaveRequest;
        namespace v = infra::validator;
        return v::Record<R>("MenuShortcutSaveRequest", v::Field("Items", &R::Items, "items"));
    }
};

// The key-capture switch of the hotkey and of the menu shortcut tab.
struct ShortcutCaptureRequest {
    // A request that leaves this out reads as false, so capture is not turned on by an empty body.
    bool Active = false;

    static constexpr auto Schema() {
        using R = ShortcutCaptureRequest;
        namespace v = infra::validator;
        return v::Record<R>("ShortcutCaptureRequest", v::Field("Active", &R::Active, "active"));
    }
};
using GlobalShortcutCaptureRequest = ShortcutCaptureRequest;
using MenuShortcutCaptureRequest = ShortcutCaptureRequest;

struct MenuShortcutItem {
    std::string ID;
    std::string Group;
    std::string GroupLabel;
    std::string Label;
    // The accelerator in force: the override when there is one, otherwise the default. An override
    // that is present but empty still wins, so this can be empty while the default below is not.
    std::string Accelerator;
    std::string DefaultAccelerator;

    bool operator==(const MenuShortcutItem&) const = default;
    static constexpr auto Schema() {
        using R = MenuShortcutItem;
        namespace v = infra::validator;
        return v::Record<R>("MenuShortcutItem", v::Field("ID", &R::ID, "id"), v::Field("Group", &R::Group, "group"),
                            v::Field("GroupLabel", &R::GroupLabel, "groupLabel"),
                            v::Field("Label", &R::Label, "label"),
                            v::Field("Accelerator", &R::Accelerator, "accelerator"),
                            v::Field("DefaultAccelerator", &R::DefaultAccelerator, "defaultAccelerator"));
    }
};

struct MenuShortcutSettings {
    // One entry for each action the menu helper reports at the time of the read, in the order it
    // gives them.
    std::vector<MenuShortcutItem> Items;

    static constexpr auto Schema() {
        using R = MenuShortcutSettings;
        namespace v = infra::validator;
        return v::Record<R>("MenuShortcutSettings", v::Field("Items", &R::Items, "items"));
    }
};

struct LayoutSettings {
    // In a reply this is a usable mode even when the file holds an unknown one, because GetLayout
    // replaces it on reading.
    model::UILayoutMode Mode{""};

    bool operator==(const LayoutSettings&) const = default;
    static constexpr auto Schema() {
        using R = LayoutSettings;
        namespace v = infra::validator;
        return v::Record<R>("LayoutSettings",
                            v::Field("Mode", &R::Mode, "mode", "required,oneof", "布局模式"));
    }
};

struct WechatSettings {
    bool AutoOpenPos = false;
    // A stored target that is not recognised reads as "pos", so the screen does not see the empty
    // start value in a reply.
    model::WechatOpenTarget OpenTarget{""};
    // The schema limits only the length. Whether the pattern compiles is checked when it is saved,
    // and a blank one is stored empty without that check.
    std::string NameMatchRegex;
    std::string NameReplaceTemplate;
    bool Supported = false;  // always true in a response; ignored in a save

    bool operator==(const WechatSettings&) const = default;
    static constexpr auto Schema() {
        using R = WechatSettings;
        namespace v = infra::validator;
        return v::Record<R>(
            "WechatSettings", v::Field("AutoOpenPos", &R::AutoOpenPos, "autoOpenPos"),
            v::Field("OpenTarget", &R::OpenTarget, "openTarget", "required,oneof",
                     "打开窗口"),
            v::Field("NameMatchRegex", &R::NameMatchRegex, "nameMatchRegex", "max=200", "匹配正则"),
            v::Field("NameReplaceTemplate", &R::NameReplaceTemplate, "nameReplaceTemplate", "max=200", "替换模板"),
            v::Field("Supported", &R::Supported, "supported"));
    }
};

struct UpdateSettings {
    // Has no "required" rule, so a save that leaves it out is taken as false and turns the checks
    // off.
    bool AutoCheck = false;

    bool operator==(const UpdateSettings&) const = default;
    static constexpr auto Schema() {
        using R = UpdateSettings;
        namespace v = infra::validator;
        return v::Record<R>("UpdateSettings", v::Field("AutoCheck", &R::AutoCheck, "autoCheck"));
    }
};

struct AftersaleSettings {
    // Both windows start at 0, below the minimum of 1, so a save that leaves one out is refused
    // instead of storing 0 hours.
    int64_t CancelWindowHours = 0;
    int64_t RefundWindowHours = 0;

    bool operator==(const AftersaleSettings&) const = default;
    static constexpr auto Schema() {
        using R = AftersaleSettings;
        namespace v = infra::validator;
        return v::Record<R>(
            "AftersaleSettings",
            v::Field("CancelWindowHours", &R::CancelWindowHours, "cancelWindowHours", "min=1,max=720", "撤销时限"),
            v::Field("RefundWindowHours", &R::RefundWindowHours, "refundWindowHours", "min=1,max=720", "退款时限"));
    }
};

struct ReminderSettings {
    bool Enabled = false;
    // Unlike the after-sale windows, 0 is in range here, so a save that leaves the days out is
    // accepted and stores 0.
    int64_t AdvanceDays = 0;

    bool operator==(const ReminderSettings&) const = default;
    static constexpr auto Schema() {
        using R = ReminderSettings;
        namespace v = infra::validator;
        return v::Record<R>("ReminderSettings", v::Field("Enabled", &R::Enabled, "enabled"),
                            v::Field("AdvanceDays", &R::AdvanceDays, "advanceDays", "min=0,max=365", "提前天数"));
    }
};

struct TemplateSettings {
    // The three templates are trimmed at both ends on saving. None is required, so an empty one
    // passes the rules.
    std::string Checkout;
    std::string TimesCardCheckout;
    std::string Recharge;

    bool operator==(const TemplateSettings&) const = default;
    static constexpr auto Schema() {
        using R = TemplateSettings;
        namespace v = infra::validator;
        return v::Record<R>(
            "TemplateSettings", v::Field("Checkout", &R::Checkout, "checkout", "max=500", "结账消息模板"),
            v::Field("TimesCardCheckout", &R::TimesCardCheckout, "timesCardCheckout", "max=500", "计次卡结账消息模板"),
            v::Field("Recharge", &R::Recharge, "recharge", "max=500", "会员充值消息模板"));
    }
};

// Same arrangement as the checkout key names above: the text comes from the enum and is not
// spelled again.
inline constexpr std::string_view kPosLayoutStandard = model::PosLayout::kStandard;
inline constexpr std::string_view kPosLayoutClassic = model::PosLayout::kClassic;

struct PosSettings {
    bool ItemOrderByHabit = false;
    bool GiftItemEnabled = false;
    model::PosLayout Layout{""};  // empty: keep the stored choice
    // Filled in responses, ignored in saves.
    model::PosLayout EffectiveLayout{""};
    // Like the effective layout, this has no rule, so a client may send back a whole reply as its
    // next save.
    std::vector<model::PosLayout> AvailableLayouts;

    bool operator==(const PosSettings&) const = default;
    static constexpr auto Schema() {
        using R = PosSettings;
        namespace v = infra::validator;
        return v::Record<R>("PosSettings", v::Field("ItemOrderByHabit", &R::ItemOrderByHabit, "itemOrderByHabit"),
                            v::Field("GiftItemEnabled", &R::GiftItemEnabled, "giftItemEnabled"),
                            v::Field("Layout", &R::Layout, "layout", "omitempty,oneof", "收银台页面"),
                            v::Field("EffectiveLayout", &R::EffectiveLayout, "effectiveLayout"),
                            v::Field("AvailableLayouts", &R::AvailableLayouts, "availableLayouts"));
    }
};

}  // namespace tellam::service
