#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell/dialogs.h"

namespace tellam::platform::shell::gtk {

class GtkBackend;

// File dialogs through GtkFileChooserNative (a desktop portal where one runs),
// message dialogs through GtkMessageDialog, both modal.
//
// A dialog is shown on the UI thread and answered there by its "response"
// signal while the calling thread waits; the UI thread goes on in its own
// loop rather than in a nested one, so a quit or anything else queued for it
// is not held up by an open dialog. Only a call made on the UI thread itself
// waits in a nested loop. A quit ends every open dialog as cancelled and
// refuses new ones.
class GtkDialogs final : public Dialogs {
public:
    explicit GtkDialogs(GtkBackend& backend) : backend_(backend) {}
    ~GtkDialogs() override;
    [[nodiscard]] Result<std::string> OpenFile(const OpenFileOptions& opts) override;
    [[nodiscard]] Result<std::vector<std::string>> OpenFiles(const OpenFileOptions& opts) override;
    [[nodiscard]] Result<std::string> SaveFile(const SaveFileOptions& opts) override;
    [[nodiscard]] Result<std::string> ChooseFolder(const FolderOptions& opts) override;
    [[nodiscard]] Result<std::string> Message(const MessageOptions& opts) override;

    // UI thread: answers every open dialog as cancelled and refuses dialogs
    // from now on. For the end of the run.
    void EndAll();

private:
    struct Open;
    enum class Kind { Chooser, Message };

    Result<std::vector<std::string>> RunChooser(GtkFileChooserAction action, const std::string& title,
                                                const std::string& folder, const std::string& fileName,
                                                const std::vector<FileFilter>& filters, bool multiple,
                                                const std::string& window);
    // Shows the dialog `make` builds (on the UI thread) and waits for its answer.
    Result<std::shared_ptr<Open>> Run(Kind kind, const std::function<GObject*()>& make);
    // UI thread: the dialog answered; records the answer and lets its caller go.
    void Finish(GObject* dialog, int response);

    static void OnChooserResponse(GtkNativeDialog* dialog, gint response, gpointer self);
    static void OnMessageResponse(GtkDialog* dialog, gint response, gpointer self);
    static void OnMessageDestroy(GtkWidget* dialog, gpointer self);

    GtkBackend& backend_;
    // UI thread only.
    std::vector<std::shared_ptr<Open>> open_;
    bool ending_ = false;
};

}  // namespace tellam::platform::shell::gtk
