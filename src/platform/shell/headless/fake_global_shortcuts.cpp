/*
 * Simulates global shortcuts in memory, with a way to press them. Accelerators are reduced to one
 * canonical spelling before they are stored or looked up, so spellings that parse alike share an
 * entry. One mutex guards the registered and taken sets.
 */
#include "platform/shell/headless/fake_global_shortcuts.h"

#include <fmt/format.h>

#include "platform/shell/accelerator.h"

namespace tellam::platform::shell::headless {

namespace {
std::optional<std::string> Canonical(std::string_view text) {
    auto acc = ParseAccelerator(text);
    if (!acc) return std::nullopt;
    return acc->ToString();
}
}  // namespace

Status FakeGlobalShortcuts::Register(std::string accelerator, std::function<void()> action) {
    auto key = Canonical(accelerator);
    if (!key) return Fail(fmt::format("无法识别的快捷键：{}", accelerator));
    std::lock_guard lock(mu_);
    // Tested before the taken set, so a shortcut that is in both reports this error.
    if (registered_.contains(*key)) return Fail(fmt::format("快捷键 {} 已经注册", *key));
    if (taken_.contains(*key)) {
        return Fail(Error::WithCause(fmt::format("快捷键 {} 注册失败：已被其他程序占用", *key), ErrShortcutTaken));
    }
    registered_[*key] = std::move(action);
    return Ok();
}

Status FakeGlobalShortcuts::Unregister(std::string_view accelerator) {
    auto key = Canonical(accelerator);
    std::lock_guard lock(mu_);
    // Text that does not parse is reported in the same way as a shortcut that was not registered.
    if (!key || registered_.erase(*key) == 0) return Fail(fmt::format("快捷键 {} 没有注册", accelerator));
    return Ok();
}

std::vector<std::string> FakeGlobalShortcuts::Registered() const {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    for (const auto& [k, v] : registered_) out.push_back(k);
    return out;
}

void FakeGlobalShortcuts::SetTaken(const std::string& accelerator, bool taken) {
    // Text that does not parse is kept as given.
    auto key = Canonical(accelerator).value_or(accelerator);
    std::lock_guard lock(mu_);
    if (taken) {
        taken_.insert(key);
    } else {
        taken_.erase(key);
    }
}

bool FakeGlobalShortcuts::Press(const std::string& accelerator) {
    auto key = Canonical(accelerator);
    std::function<void()> action;
    {
        std::lock_guard lock(mu_);
        if (!key) return false;
        auto it = registered_.find(*key);
        if (it == registered_.end()) return false;
        // Copied so that it stays valid if the entry is removed once the lock is released.
        action = it->second;
    }
    // Called without the lock, so an action can register or unregister shortcuts without
    // deadlocking.
    run_("global shortcut " + *key, action);
    return true;
}

}  // namespace tellam::platform::shell::headless
