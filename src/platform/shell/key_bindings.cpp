/*
 * Bindings sit in one list under a mutex and are matched by parsed combination, so "Ctrl+1" and
 * "ctrl+1" share an entry. Add keeps combinations unique by overwriting, while Find and GetAll
 * return copies, which lets a caller run an action without holding the lock.
 */
#include "platform/shell/key_bindings.h"

namespace tellam::platform::shell {

bool KeyBindings::Add(std::string accelerator, Action action) {
    auto acc = ParseAccelerator(accelerator);
    if (!acc) return false;
    std::lock_guard lock(mu_);
    for (auto& e : entries_) {
        if (e.acc == *acc) {
            // The entry keeps its place in the list, but its stored text becomes the new spelling.
            e.binding = {std::move(accelerator), std::move(action)};
            return true;
        }
    }
    entries_.push_back({*acc, {std::move(accelerator), std::move(action)}});
    return true;
}

bool KeyBindings::Remove(std::string_view accelerator) {
    auto acc = ParseAccelerator(accelerator);
    std::lock_guard lock(mu_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->binding.accelerator == accelerator || (acc && it->acc == *acc)) {
            // Erasing invalidates the iterator, so the loop must end here.
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<KeyBindings::Binding> KeyBindings::GetAll() const {
    std::lock_guard lock(mu_);
    std::vector<Binding> out;
    for (const auto& e : entries_) out.push_back(e.binding);
    return out;
}

std::optional<KeyBindings::Binding> KeyBindings::Find(const Accelerator& acc) const {
    std::lock_guard lock(mu_);
    for (const auto& e : entries_) {
        if (e.acc == acc) return e.binding;
    }
    return std::nullopt;
}

}  // namespace tellam::platform::shell
