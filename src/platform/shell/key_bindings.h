#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/accelerator.h"

namespace tellam::platform::shell {

// The application's key bindings: combinations that run an action when
// pressed in any of the program's windows. Handing the shell an application
// menu adds one binding per item accelerator; the program lists and removes
// them (also at run time). Safe from any thread; actions run on a worker
// thread with the name of the window the key was pressed in.
class KeyBindings {
public:
    using Action = std::function<void(const std::string& window)>;
    struct Binding {
        std::string accelerator;  // as it was added
        Action action;
    };

    // Adds a binding, replacing one of the same combination. Returns false
    // (and adds nothing) for a text that is no combination.
    bool Add(std::string accelerator, Action action);
    // Removes the binding of that combination (the text as stored, or any
    // text of the same combination). Returns whether one was removed.
    bool Remove(std::string_view accelerator);
    std::vector<Binding> GetAll() const;
    std::optional<Binding> Find(const Accelerator& acc) const;

private:
    struct Entry {
        Accelerator acc;
        Binding binding;
    };
    mutable std::mutex mu_;
    std::vector<Entry> entries_;
};

}  // namespace tellam::platform::shell
