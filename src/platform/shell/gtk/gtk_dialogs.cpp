#include "platform/shell/gtk/gtk_dialogs.h"

#include "platform/shell/gtk/gtk_backend.h"

namespace tellam::platform::shell::gtk {

Result<std::vector<std::string>> GtkDialogs::RunChooser(GtkFileChooserAction action, const std::string& title,
                                                        const std::string& folder, const std::string& file_name,
                                                        const std::vector<FileFilter>& filters, bool multiple,
                                                        const std::string& window) {
    Result<std::vector<std::string>> out = Fail(ErrDialogCancelled);
    bool ran = backend_.Host().Ui().Invoke([&] {
        const char* accept = action == GTK_FILE_CHOOSER_ACTION_SAVE ? "保存" : "选择";
        GtkFileChooserNative* dlg =
            gtk_file_chooser_native_new(title.c_str(), backend_.ParentFor(window), action, accept, "取消");
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dlg);
        gtk_file_chooser_set_select_multiple(chooser, multiple);
        gtk_file_chooser_set_local_only(chooser, TRUE);
        if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            if (!file_name.empty()) gtk_file_chooser_set_current_name(chooser, file_name.c_str());
        }
        if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
        for (const auto& f : filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            for (const auto& p : f.patterns) gtk_file_filter_add_pattern(filter, p.c_str());
            gtk_file_chooser_add_filter(chooser, filter);
        }
        if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dlg)) == GTK_RESPONSE_ACCEPT) {
            std::vector<std::string> paths;
            GSList* files = gtk_file_chooser_get_filenames(chooser);
            for (GSList* l = files; l != nullptr; l = l->next) {
                paths.emplace_back(static_cast<char*>(l->data));
                g_free(l->data);
            }
            g_slist_free(files);
            if (!paths.empty()) out = std::move(paths);
        }
        g_object_unref(dlg);
    });
    if (!ran) return Fail("程序正在退出，无法打开对话框");
    return out;
}

Result<std::string> GtkDialogs::OpenFile(const OpenFileOptions& opts) {
    auto paths = TL_TRY(RunChooser(GTK_FILE_CHOOSER_ACTION_OPEN, opts.title, opts.folder, {}, opts.filters, false,
                                   opts.window));
    return paths.front();
}

Result<std::vector<std::string>> GtkDialogs::OpenFiles(const OpenFileOptions& opts) {
    return RunChooser(GTK_FILE_CHOOSER_ACTION_OPEN, opts.title, opts.folder, {}, opts.filters, true, opts.window);
}

Result<std::string> GtkDialogs::SaveFile(const SaveFileOptions& opts) {
    auto paths = TL_TRY(RunChooser(GTK_FILE_CHOOSER_ACTION_SAVE, opts.title, opts.folder, opts.file_name,
                                   opts.filters, false, opts.window));
    return paths.front();
}

Result<std::string> GtkDialogs::ChooseFolder(const FolderOptions& opts) {
    auto paths =
        TL_TRY(RunChooser(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, opts.title, opts.folder, {}, {}, false, opts.window));
    return paths.front();
}

Result<std::string> GtkDialogs::Message(const MessageOptions& opts) {
    std::vector<std::string> buttons = opts.buttons;
    if (buttons.empty()) {
        buttons = opts.kind == MessageKind::Question ? std::vector<std::string>{"是", "否"}
                                                     : std::vector<std::string>{"确定"};
    }
    Result<std::string> out = Fail(ErrDialogCancelled);
    bool ran = backend_.Host().Ui().Invoke([&] {
        GtkMessageType type = GTK_MESSAGE_INFO;
        switch (opts.kind) {
            case MessageKind::Info: type = GTK_MESSAGE_INFO; break;
            case MessageKind::Warning: type = GTK_MESSAGE_WARNING; break;
            case MessageKind::Error: type = GTK_MESSAGE_ERROR; break;
            case MessageKind::Question: type = GTK_MESSAGE_QUESTION; break;
        }
        GtkWindow* parent = backend_.ParentFor(opts.window);
        GtkWidget* dlg = gtk_message_dialog_new(parent, parent != nullptr ? GTK_DIALOG_MODAL : GtkDialogFlags{},
                                                type, GTK_BUTTONS_NONE, "%s", opts.message.c_str());
        gtk_window_set_title(GTK_WINDOW(dlg), opts.title.c_str());
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            gtk_dialog_add_button(GTK_DIALOG(dlg), buttons[i].c_str(), static_cast<gint>(i));
            if (buttons[i] == opts.default_button) gtk_dialog_set_default_response(GTK_DIALOG(dlg), static_cast<gint>(i));
        }
        gint response = gtk_dialog_run(GTK_DIALOG(dlg));
        gtk_widget_destroy(dlg);
        if (response >= 0 && static_cast<std::size_t>(response) < buttons.size()) {
            out = buttons[static_cast<std::size_t>(response)];
        } else if (!opts.cancel_button.empty()) {
            out = opts.cancel_button;
        }
    });
    if (!ran) return Fail("程序正在退出，无法打开对话框");
    return out;
}

}  // namespace tellam::platform::shell::gtk
