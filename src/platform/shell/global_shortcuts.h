#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tellam::platform::shell {

// Another program (or the desktop) holds the combination.
inline const Error ErrShortcutTaken = Error::New("快捷键已被其他程序占用");

// System-wide hotkeys that work while the program's windows are hidden.
// Safe from any thread; actions run on a worker thread.
class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    // Fails for a text that is no combination, for one this program already
    // registered, and (wrapping ErrShortcutTaken) when the system refuses it.
    [[nodiscard]] virtual Status Register(std::string accelerator, std::function<void()> action) = 0;
    // Fails when the combination is not registered by this program.
    [[nodiscard]] virtual Status Unregister(std::string_view accelerator) = 0;
    virtual std::vector<std::string> Registered() const = 0;
};

}  // namespace tellam::platform::shell
