#pragma once

#include <mutex>
#include <optional>

#include "platform/autostart/autostart.h"

namespace tellam::platform::autostart {

// A recording stand-in for tests and the headless shell: keeps the entry in
// memory; a scripted error makes the next calls fail.
class FakeAutostart final : public Autostart {
public:
    [[nodiscard]] Status Enable(bool hidden) override;
    [[nodiscard]] Status Disable() override;
    [[nodiscard]] Result<bool> Enabled() override;

    // nullopt: no entry; otherwise whether it starts hidden.
    std::optional<bool> Entry() const;
    // Every later call fails with `err` until cleared with nullopt.
    void FailWith(std::optional<Error> err);
    int Calls() const;

private:
    mutable std::mutex mu_;
    std::optional<bool> entry_;
    std::optional<Error> fail_;
    int calls_ = 0;
};

}  // namespace tellam::platform::autostart
