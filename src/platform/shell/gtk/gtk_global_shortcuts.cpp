/*
 * Binds system-wide shortcuts through keybinder and runs their actions when the keys are pressed.
 * registered_ maps the canonical text of a shortcut to its GTK spelling and action: Register and
 * Unregister look up by the first, OnKey by the second. mu_ guards the map and is released before
 * any call to keybinder, the UI queue or an action.
 */
#include "platform/shell/gtk/gtk_global_shortcuts.h"

#include <keybinder.h>

#include <fmt/format.h>

#include "platform/shell/accelerator.h"
#include "platform/shell/gtk/gtk_backend.h"
#include "platform/shell/gtk/gtk_keys.h"

namespace tellam::platform::shell::gtk {

// UnregisterAll calls keybinder directly instead of through Invoke, so it has to run on the UI
// thread.
GtkGlobalShortcuts::~GtkGlobalShortcuts() {
    if (backend_.Host().Ui().OnUiThread()) UnregisterAll();
}

void GtkGlobalShortcuts::OnKey(const char* keystring, void* self) {
    auto* s = static_cast<GtkGlobalShortcuts*>(self);
    std::function<void()> action;
    std::string name;
    {
        std::lock_guard lock(s->mu_);
        for (const auto& [canonical, entry] : s->registered_) {
            if (entry.first == keystring) {
                // The action is copied and run after the lock is released, so it may itself call
                // Register or Unregister.
                action = entry.second;
                name = canonical;
            }
        }
    }
    if (action) s->backend_.Host().RunCallback("global shortcut " + name, action);
}

Status GtkGlobalShortcuts::Register(std::string accelerator, std::function<void()> action) {
    auto acc = ParseAccelerator(accelerator);
    if (!acc) return Fail(fmt::format("无法识别的快捷键：{}", accelerator));
    std::string canonical = acc->ToString();
    std::string keystring = ToGtkAccelerator(*acc);
    {
        std::lock_guard lock(mu_);
        // Spellings that parse to the same combination share one entry, so the second is refused
        // here.
        if (registered_.contains(canonical)) return Fail(fmt::format("快捷键 {} 已经注册", canonical));
    }
    bool grabbed = false;
    bool ran = backend_.Host().Ui().Invoke([&] { grabbed = keybinder_bind(keystring.c_str(), &OnKey, this) != FALSE; });
    if (!ran) return Fail("程序正在退出");
    if (!grabbed) {
        return Fail(Error::WithCause(fmt::format("快捷键 {} 注册失败：已被其他程序占用", canonical), ErrShortcutTaken));
    }
    std::lock_guard lock(mu_);
    // A key pressed between the grab and this line finds no entry in OnKey and does nothing.
    registered_[canonical] = {keystring, std::move(action)};
    return Ok();
}

Status GtkGlobalShortcuts::Unregister(std::string_view accelerator) {
    auto acc = ParseAccelerator(accelerator);
    std::string keystring;
    {
        std::lock_guard lock(mu_);
        // Text that does not parse is reported like a shortcut that was never registered.
        auto it = acc ? registered_.find(acc->ToString()) : registered_.end();
        if (it == registered_.end()) return Fail(fmt::format("快捷键 {} 没有注册", accelerator));
        keystring = it->second.first;
        registered_.erase(it);
    }
    backend_.Host().Ui().Invoke([&] { keybinder_unbind(keystring.c_str(), &OnKey); });
    return Ok();
}

std::vector<std::string> GtkGlobalShortcuts::Registered() const {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    for (const auto& [k, v] : registered_) out.push_back(k);
    return out;
}

void GtkGlobalShortcuts::UnregisterAll() {
    std::map<std::string, std::pair<std::string, std::function<void()>>> all;
    {
        std::lock_guard lock(mu_);
        all.swap(registered_);
    }
    for (const auto& [k, v] : all) keybinder_unbind(v.first.c_str(), &OnKey);
}

}  // namespace tellam::platform::shell::gtk
