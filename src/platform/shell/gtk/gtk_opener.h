#pragma once

#include <filesystem>

#include "platform/shell/opener.h"

namespace tellam::platform::shell::gtk {

// The desktop's default handler through GIO (what xdg-open uses).
class GtkOpener final : public Opener {
public:
    [[nodiscard]] Status OpenURL(std::string_view url) override;
    [[nodiscard]] Status OpenPath(const std::filesystem::path& path) override;
};

}  // namespace tellam::platform::shell::gtk
