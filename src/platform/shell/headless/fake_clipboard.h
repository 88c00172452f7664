#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/clipboard.h"

namespace tellam::platform::shell::headless {

// Records every text set, with when it was set, so that tests (and the
// bridge's test aid) can see what a paste would have given and in what order.
class FakeClipboard final : public Clipboard {
public:
    struct Entry {
        std::string text;
        std::chrono::steady_clock::time_point at;
    };

    [[nodiscard]] Status SetText(std::string_view text) override;
    std::vector<Entry> Entries() const;
    // The next SetText fails with `e` (once).
    void FailNext(Error e);

private:
    mutable std::mutex mu_;
    std::vector<Entry> entries_;
    std::optional<Error> fail_next_;
};

}  // namespace tellam::platform::shell::headless
