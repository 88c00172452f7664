#pragma once

#include <array>
#include <string_view>

#include "platform/shell/event_registry.h"

namespace tellam::host {

// What an event carries. A point in time travels as RFC 3339 text; an object
// is the record named in EventDef::record.
enum class PayloadKind { Bool, Uint, Text, Time, Object };

// Whether the pages may emit the event themselves (the window shell's own
// switch). Events that carry program state (the login, the updater, the
// pool's steering of windows) are emitted by the program only, so that no
// page can forge them.
using platform::shell::PageEmit;

struct EventDef {
    std::string_view name;
    PayloadKind kind;
    std::string_view record;  // the payload record's name, for PayloadKind::Object only
    PageEmit pageEmit;
};

// Every application event with a typed payload, in the order it is
// registered with the window shell. "session-changed" comes first: the login
// session registers it before all others.
inline constexpr std::array<EventDef, 61> kEvents{{
    {"session-changed", PayloadKind::Object, "Session", PageEmit::No},
    {"authentication-failed", PayloadKind::Time, {}, PageEmit::No},
    {"menu-navigate", PayloadKind::Text, {}, PageEmit::No},
    {"user-modal-open", PayloadKind::Text, {}, PageEmit::No},
    {"store-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"member-saved", PayloadKind::Bool, {}, PageEmit::Yes},
    {"member-changed", PayloadKind::Bool, {}, PageEmit::Yes},
    {"recharge-member-switch", PayloadKind::Uint, {}, PageEmit::No},
    {"recharge-saved", PayloadKind::Bool, {}, PageEmit::Yes},
    {"receipt-print-failed", PayloadKind::Object, "ReceiptPrintFailed", PageEmit::No},
    {"receipt-print-offline", PayloadKind::Object, "ReceiptPrintOffline", PageEmit::No},
    {"points-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"withdrawal-member-switch", PayloadKind::Uint, {}, PageEmit::No},
    {"withdrawal-saved", PayloadKind::Bool, {}, PageEmit::Yes},
    {"pos-member-select", PayloadKind::Uint, {}, PageEmit::No},
    {"pos-times-card-checkout", PayloadKind::Object, "PosTimesCardCheckout", PageEmit::No},
    {"checkout-saved", PayloadKind::Bool, {}, PageEmit::Yes},
    {"consume-item-picker-context", PayloadKind::Object, "ConsumeItemPickerContext", PageEmit::Yes},
    {"consume-item-picker-confirmed", PayloadKind::Object, "ConsumeItemPickerConfirmed", PageEmit::Yes},
    {"consume-item-picker-dismiss", PayloadKind::Object, "ConsumeItemPickerDismiss", PageEmit::Yes},
    {"member-picker-context", PayloadKind::Object, "MemberPickerContext", PageEmit::Yes},
    {"member-picker-selected", PayloadKind::Object, "MemberPickerSelected", PageEmit::Yes},
    {"member-picker-dismiss", PayloadKind::Object, "MemberPickerDismiss", PageEmit::Yes},
    {"employee-picker-context", PayloadKind::Object, "EmployeePickerContext", PageEmit::Yes},
    {"employee-picker-confirmed", PayloadKind::Object, "EmployeePickerConfirmed", PageEmit::Yes},
    {"employee-picker-dismiss", PayloadKind::Object, "EmployeePickerDismiss", PageEmit::Yes},
    {"checkout-commission-context", PayloadKind::Object, "CheckoutCommissionContext", PageEmit::Yes},
    {"checkout-commission-confirmed", PayloadKind::Object, "CheckoutCommissionConfirmed", PageEmit::Yes},
    {"checkout-commission-dismiss", PayloadKind::Object, "CheckoutCommissionDismiss", PageEmit::Yes},
    {"checkout-shortcut-changed", PayloadKind::Text, {}, PageEmit::No},
    {"layout-mode-changed", PayloadKind::Text, {}, PageEmit::No},
    {"pos-settings-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"gift-item-enabled-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"wechat-settings-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"consume-item-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"recharge-pack-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"mobile-settings-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"menu-shortcut-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"aftersale-windows-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"settings-window-tab", PayloadKind::Text, {}, PageEmit::No},
    {"times-card-open-member-select", PayloadKind::Uint, {}, PageEmit::No},
    {"times-card-saved", PayloadKind::Bool, {}, PageEmit::Yes},
    {"times-card-changed", PayloadKind::Bool, {}, PageEmit::Yes},
    {"times-card-template-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"timed-service-open-member-select", PayloadKind::Uint, {}, PageEmit::No},
    {"timed-service-saved", PayloadKind::Bool, {}, PageEmit::Yes},
    {"timed-service-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"timed-service-table-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"timed-service-template-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"bill-changed", PayloadKind::Bool, {}, PageEmit::Yes},
    {"trade-commission-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"recharge-row-cancel", PayloadKind::Uint, {}, PageEmit::No},
    {"updater-state-changed", PayloadKind::Object, "State", PageEmit::No},
    {"window-activate", PayloadKind::Object, "ActivatePayload", PageEmit::No},
    {"warmup-ready", PayloadKind::Text, {}, PageEmit::Yes},
    {"login-ready", PayloadKind::Bool, {}, PageEmit::Yes},
    {"wechat-chat-opened", PayloadKind::Object, "Opened", PageEmit::No},
    {"popup-windows-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"auto-backup-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"notification-changed", PayloadKind::Bool, {}, PageEmit::No},
    {"window-files-dropped", PayloadKind::Object, "FilesDroppedPayload", PageEmit::No},
}};

// Sent by the window pool to one window without being registered, and so
// delivered with whatever payload they carry: the till opened for a member
// while keeping its cart (a member id), and the new-member window asked for
// again (no payload). Pages never emit them.
inline constexpr std::array<std::string_view, 2> kUnregisteredEvents{{
    "pos-member-select-keep",
    "member-create-reopen",
}};

// The registered event of that name, or null.
const EventDef* FindEvent(std::string_view name);

}  // namespace tellam::host
