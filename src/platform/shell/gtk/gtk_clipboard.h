#pragma once

#include "platform/shell/clipboard.h"

namespace tellam::platform::shell::gtk {

class GtkBackend;

// The CLIPBOARD selection through GTK, set on the UI thread. The text is
// offered to a clipboard manager, so that it stays pasteable after the
// program ends.
class GtkSelectionClipboard final : public Clipboard {
public:
    explicit GtkSelectionClipboard(GtkBackend& backend) : backend_(backend) {}
    [[nodiscard]] Status SetText(std::string_view text) override;
    // At exit: hands the text to a clipboard manager, if one runs.
    void Store();

private:
    GtkBackend& backend_;
};

}  // namespace tellam::platform::shell::gtk
