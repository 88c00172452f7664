#pragma once

#include "base/error.h"

namespace tellam::platform::autostart {

// The system offers no place for a per-user autostart entry.
inline const Error ErrUnsupported = Error::New("autostart: not supported on this system");

// The current user's autostart entry of the program. One caller at a time
// (start-up, then the settings screen).
class Autostart {
public:
    virtual ~Autostart() = default;
    // Writes the entry; with `hidden` the program starts with "--hidden".
    [[nodiscard]] virtual Status Enable(bool hidden) = 0;
    // Removes the entry; one that does not exist is no error.
    [[nodiscard]] virtual Status Disable() = 0;
    [[nodiscard]] virtual Result<bool> Enabled() = 0;

    [[nodiscard]] Status Apply(bool on, bool hidden) { return on ? Enable(hidden) : Disable(); }
};

}  // namespace tellam::platform::autostart
