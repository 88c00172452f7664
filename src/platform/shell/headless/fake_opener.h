#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/opener.h"

namespace tellam::platform::shell::headless {

// Records what would have been opened, after the same checks as the desktop.
class FakeOpener final : public Opener {
public:
    [[nodiscard]] Status OpenURL(std::string_view url) override;
    [[nodiscard]] Status OpenPath(const std::filesystem::path& path) override;
    std::vector<std::string> Opened() const;

private:
    mutable std::mutex mu_;
    std::vector<std::string> opened_;
};

}  // namespace tellam::platform::shell::headless
