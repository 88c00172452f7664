#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/shell/dialogs.h"

namespace tellam::platform::shell::gtk {

class GtkBackend;

// File dialogs through GtkFileChooserNative (a desktop portal where one runs),
// message dialogs through GtkMessageDialog; each runs modally on the UI
// thread while the calling thread waits.
class GtkDialogs final : public Dialogs {
public:
    explicit GtkDialogs(GtkBackend& backend) : backend_(backend) {}
    [[nodiscard]] Result<std::string> OpenFile(const OpenFileOptions& opts) override;
    [[nodiscard]] Result<std::vector<std::string>> OpenFiles(const OpenFileOptions& opts) override;
    [[nodiscard]] Result<std::string> SaveFile(const SaveFileOptions& opts) override;
    [[nodiscard]] Result<std::string> ChooseFolder(const FolderOptions& opts) override;
    [[nodiscard]] Result<std::string> Message(const MessageOptions& opts) override;

private:
    Result<std::vector<std::string>> RunChooser(GtkFileChooserAction action, const std::string& title,
                                                const std::string& folder, const std::string& file_name,
                                                const std::vector<FileFilter>& filters, bool multiple,
                                                const std::string& window);
    GtkBackend& backend_;
};

// The tray icon through libayatana-appindicator. Without a tray host the
// indicator simply is not seen; HostConnected says whether one shows it.
// An indicator opens its menu on click; the middle button activates the
// first item, which is where the program puts the way back to its window.

}  // namespace tellam::platform::shell::gtk
