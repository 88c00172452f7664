#pragma once

#include <string_view>

#include "base/error.h"

namespace tellam::platform::shell {

// The desktop's clipboard ("CLIPBOARD", what Ctrl+V pastes). Any thread; the
// text is set on the UI thread and the call waits for it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    [[nodiscard]] virtual Status SetText(std::string_view text) = 0;
};

}  // namespace tellam::platform::shell
