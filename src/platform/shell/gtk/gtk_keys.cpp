/*
 * Translates between the shell's accelerators and GTK's key names. ToGtkAccelerator spells a
 * combination for GTK, and FromKeyEvent turns a key press back into one. Both read kNames, so a
 * named key added there works in both directions.
 */
#include "platform/shell/gtk/gtk_keys.h"

#include <array>
#include <utility>

namespace tellam::platform::shell::gtk {

namespace {

// Pairs of the shell's name and GDK's name for a key; GDK names are case-sensitive.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kNames{{
    {"Tab", "Tab"},
    {"Enter", "Return"},
    {"Escape", "Escape"},
    {"Space", "space"},
    {"Backspace", "BackSpace"},
    {"Delete", "Delete"},
    {"Home", "Home"},
    {"End", "End"},
    {"Page Up", "Page_Up"},
    {"Page Down", "Page_Down"},
    {"Left", "Left"},
    {"Right", "Right"},
    {"Up", "Up"},
    {"Down", "Down"},
}};

}  // namespace

std::string ToGtkAccelerator(const Accelerator& acc) {
    std::string out;
    if (acc.ctrl) out += "<Control>";
    if (acc.alt) out += "<Alt>";
    if (acc.shift) out += "<Shift>";
    if (acc.super) out += "<Super>";
    for (const auto& [ours, gdk] : kNames) {
        if (acc.key == ours) return out + std::string(gdk);
    }
    // Letters go out in lower case: Ctrl+Shift+H becomes "<Control><Shift>h".
    if (acc.key.size() == 1 && acc.key[0] >= 'A' && acc.key[0] <= 'Z') {
        return out + static_cast<char>(acc.key[0] - 'A' + 'a');
    }
    return out + acc.key;  // digits and F-keys are spelled alike
}

std::optional<Accelerator> FromKeyEvent(const GdkEventKey* event) {
    guint keyval = event->keyval;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    guint base = 0;
    // Looks the physical key up again with no modifiers. If the keymap has no entry for it, the
    // event's own keyval stays.
    if (gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, static_cast<GdkModifierType>(0),
                                            event->group, &base, nullptr, nullptr, nullptr)) {
        keyval = base;
    }
    keyval = gdk_keyval_to_upper(keyval);
    Accelerator acc;
    acc.ctrl = (event->state & GDK_CONTROL_MASK) != 0;
    acc.alt = (event->state & GDK_MOD1_MASK) != 0;
    acc.shift = (event->state & GDK_SHIFT_MASK) != 0;
    // Super usually sits on Mod4, so either bit counts.
    acc.super = (event->state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0;
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) {
        acc.key = std::string(1, static_cast<char>('A' + (keyval - GDK_KEY_A)));
    } else if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) {
        acc.key = std::string(1, static_cast<char>('0' + (keyval - GDK_KEY_0)));
    } else if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) {
        // F5 is four above F1, which gives 4 + 1 = "F5".
        acc.key = "F" + std::to_string(keyval - GDK_KEY_F1 + 1);
    } else {
        const char* name = gdk_keyval_name(keyval);
        if (name == nullptr) return std::nullopt;
        std::string_view n(name);
        // Keypad Enter counts as Enter, and ISO_Left_Tab, which Shift+Tab can produce, as Tab.
        if (n == "KP_Enter" || n == "ISO_Left_Tab") n = n == "KP_Enter" ? "Return" : "Tab";
        for (const auto& [ours, gdk] : kNames) {
            if (n == gdk) acc.key = std::string(ours);
        }
        if (acc.key.empty()) return std::nullopt;
    }
    return acc;
}

}  // namespace tellam::platform::shell::gtk
