/*
 * Shows native file choosers and message boxes and blocks the calling thread until there is an
 * answer. A public call describes its dialog in a lambda; Run builds and shows it on the UI
 * thread, lists it in open_ and waits on the shared Open record. The GTK signal handlers lead to
 * Finish, which takes the entry out of open_, stores the answer and wakes the waiter. EndAll goes
 * through Finish too, with a response that reads as a cancel. open_ and ending_ have no lock and
 * belong to the UI thread, while the answer crosses threads under the record's mutex.
 */
#include "platform/shell/gtk/gtk_dialogs.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "platform/shell/gtk/gtk_backend.h"

namespace tellam::platform::shell::gtk {

namespace {

constexpr const char* kRefused = "程序正在退出，无法打开对话框";

}  // namespace

// One open dialog and the caller waiting for it. The dialog pointer is ours
// (a reference of our own) until Finish hands it to an idle to be released.
struct GtkDialogs::Open {
    // Tells Finish whether to hide a native dialog or a widget, and whether there are paths to
    // read.
    Kind kind = Kind::Chooser;
    GObject* dialog = nullptr;
    GMainLoop* loop = nullptr;  // when the caller is the UI thread itself
    // Finish writes the answer under this lock; the caller reads response and paths without it,
    // once its wait has ended.
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    // GTK_RESPONSE_NONE is negative, so a record that was never answered matches no button and no
    // accept, and reads as a cancel.
    int response = GTK_RESPONSE_NONE;
    std::vector<std::string> paths;  // a chooser's choice
};

GtkDialogs::~GtkDialogs() {
    // Nobody may stay waiting for a dialog that no longer has a backend.
    for (auto& open : open_) {
        // The shared_ptr held by the waiting Run keeps the record and its mutex alive after open_
        // is gone.
        std::lock_guard lock(open->mu);
        open->done = true;
        open->cv.notify_all();
    }
}

// Returns the finished record whatever the user chose; telling a choice from a cancel is left to
// RunChooser and Message. It fails only when no dialog was shown, because the UI queue did not run
// the block or EndAll came first.
Result<std::shared_ptr<GtkDialogs::Open>> GtkDialogs::Run(Kind kind, const std::function<GObject*()>& make) {
    auto open = std::make_shared<Open>();
    open->kind = kind;
    bool refused = false;
    UiDispatcher& ui = backend_.Host().Ui();
    bool ran = ui.Invoke([&] {
        // Tested on the UI thread, where EndAll sets it, so a dialog is either refused here or
        // already in open_ when EndAll walks the list.
        if (ending_) {
            refused = true;
            return;
        }
        open->dialog = make();
        if (kind == Kind::Chooser) {
            g_signal_connect(open->dialog, "response", G_CALLBACK(OnChooserResponse), this);
            // Listed before it is shown: Finish looks the dialog up in open_ and ignores one it
            // does not find.
            open_.push_back(open);
            gtk_native_dialog_show(GTK_NATIVE_DIALOG(open->dialog));
        } else {
            g_signal_connect(open->dialog, "response", G_CALLBACK(OnMessageResponse), this);
            // A message dialog is a widget and can be destroyed along with its parent, without any
            // response. Unhandled, that would leave the caller waiting for good.
            g_signal_connect(open->dialog, "destroy", G_CALLBACK(OnMessageDestroy), this);
            open_.push_back(open);
            gtk_widget_show(GTK_WIDGET(open->dialog));
        }
    });
    if (!ran || refused) return Fail(kRefused);
    if (ui.OnUiThread()) {
        // Nothing else can answer while this thread waits: let the dialog
        // run its course in a loop of its own.
        std::unique_lock lock(open->mu);
        // With the answer already in, no loop is started, since nothing would be left to quit it.
        if (!open->done) {
            open->loop = g_main_loop_new(nullptr, FALSE);
            // Finish runs on this same thread from inside the loop and locks mu, which is not
            // recursive; holding it across g_main_loop_run would deadlock.
            lock.unlock();
            g_main_loop_run(open->loop);
            lock.lock();
            g_main_loop_unref(open->loop);
            open->loop = nullptr;
        }
    } else {
        std::unique_lock lock(open->mu);
        // The predicate covers an answer that arrived before this wait began, as well as spurious
        // wake-ups.
        open->cv.wait(lock, [&] { return open->done; });
    }
    return open;
}

// The single way out for a dialog, whether it was answered, destroyed or ended by EndAll. Taking
// the entry out of open_ first makes a second call for the same dialog return early, so the first
// answer stands.
void GtkDialogs::Finish(GObject* dialog, int response) {
    auto it = std::find_if(open_.begin(), open_.end(), [dialog](const auto& o) { return o->dialog == dialog; });
    if (it == open_.end()) return;
    std::shared_ptr<Open> open = *it;
    open_.erase(it);
    // From here on, hiding or destroying the dialog no longer calls back into this object, and the
    // idle below can run without it.
    g_signal_handlers_disconnect_by_data(dialog, this);
    std::vector<std::string> paths;
    if (open->kind == Kind::Chooser) {
        if (response == GTK_RESPONSE_ACCEPT) {
            // The list and the names in it are both ours to free, so each name is copied, then
            // freed, and the list goes last.
            GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
            for (GSList* l = files; l != nullptr; l = l->next) {
                paths.emplace_back(static_cast<char*>(l->data));
                g_free(l->data);
            }
            g_slist_free(files);
        }
        gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialog));
    } else {
        gtk_widget_hide(GTK_WIDGET(dialog));
    }
    // The dialog goes only once the events already queued for it (the rest
    // of the click or key press that answered it) have been delivered:
    // destroyed at once, they would reach widgets no longer realised.
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer d) -> gboolean {
            // The native chooser is not a widget, so it just loses its reference. A message dialog
            // is destroyed first, as GTK keeps toplevel windows alive until then.
            if (GTK_IS_WIDGET(d)) gtk_widget_destroy(GTK_WIDGET(d));
            g_object_unref(d);
            return G_SOURCE_REMOVE;
        },
        dialog, nullptr);
    std::lock_guard lock(open->mu);
    open->done = true;
    open->response = response;
    open->paths = std::move(paths);
    open->cv.notify_all();
    // loop is set only when Run was called on the UI thread; other callers are woken by the
    // condition variable.
    if (open->loop != nullptr) g_main_loop_quit(open->loop);
}

void GtkDialogs::EndAll() {
    ending_ = true;
    std::vector<GObject*> dialogs;
    // Finish erases from open_, which would break an iteration over it, so the pointers are copied
    // out first.
    for (const auto& open : open_) dialogs.push_back(open->dialog);
    for (GObject* d : dialogs) Finish(d, GTK_RESPONSE_NONE);
}

void GtkDialogs::OnChooserResponse(GtkNativeDialog* dialog, gint response, gpointer self) {
    static_cast<GtkDialogs*>(self)->Finish(G_OBJECT(dialog), response);
}

void GtkDialogs::OnMessageResponse(GtkDialog* dialog, gint response, gpointer self) {
    static_cast<GtkDialogs*>(self)->Finish(G_OBJECT(dialog), response);
}

void GtkDialogs::OnMessageDestroy(GtkWidget* dialog, gpointer self) {
    // Destroyed from elsewhere (with its parent): a cancel.
    static_cast<GtkDialogs*>(self)->Finish(G_OBJECT(dialog), GTK_RESPONSE_NONE);
}

// Common path of the four file dialogs. On success the list holds at least one path, which lets
// OpenFile, SaveFile and ChooseFolder take front() unchecked.
Result<std::vector<std::string>> GtkDialogs::RunChooser(GtkFileChooserAction action, const std::string& title,
                                                        const std::string& folder, const std::string& fileName,
                                                        const std::vector<FileFilter>& filters, bool multiple,
                                                        const std::string& window) {
    auto open = TL_TRY(Run(Kind::Chooser, [&]() -> GObject* {
        const char* accept = action == GTK_FILE_CHOOSER_ACTION_SAVE ? "保存" : "选择";
        GtkFileChooserNative* dlg =
            gtk_file_chooser_native_new(title.c_str(), backend_.ParentFor(window), action, accept, "取消");
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dlg), TRUE);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dlg);
        gtk_file_chooser_set_select_multiple(chooser, multiple);
        // Keeps the choice to local files, which have the file names that Finish asks for.
        gtk_file_chooser_set_local_only(chooser, TRUE);
        if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            // GTK takes a suggested name only in the save and create-folder modes.
            if (!fileName.empty()) gtk_file_chooser_set_current_name(chooser, fileName.c_str());
        }
        if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
        for (const auto& f : filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            for (const auto& p : f.patterns) gtk_file_filter_add_pattern(filter, p.c_str());
            // The chooser takes over the filter's floating reference, so there is nothing to
            // release here.
            gtk_file_chooser_add_filter(chooser, filter);
        }
        // The constructor's reference is already ours, so unlike in Message no extra one is taken.
        return G_OBJECT(dlg);
    }));
    // An accept without any file name counts as a cancel too.
    if (open->response != GTK_RESPONSE_ACCEPT || open->paths.empty()) return Fail(ErrDialogCancelled);
    return std::move(open->paths);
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
    auto paths = TL_TRY(RunChooser(GTK_FILE_CHOOSER_ACTION_SAVE, opts.title, opts.folder, opts.fileName,
                                   opts.filters, false, opts.window));
    return paths.front();
}

Result<std::string> GtkDialogs::ChooseFolder(const FolderOptions& opts) {
    auto paths =
        TL_TRY(RunChooser(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, opts.title, opts.folder, {}, {}, false, opts.window));
    return paths.front();
}

// Returns the label of the pressed button. Closing the dialog any other way returns cancelButton
// if one is given, even if it is not among the buttons, and fails with ErrDialogCancelled
// otherwise.
Result<std::string> GtkDialogs::Message(const MessageOptions& opts) {
    std::vector<std::string> buttons = opts.buttons;
    if (buttons.empty()) {
        buttons = opts.kind == MessageKind::Question ? std::vector<std::string>{"是", "否"}
                                                     : std::vector<std::string>{"确定"};
    }
    auto open = TL_TRY(Run(Kind::Message, [&]() -> GObject* {
        GtkMessageType type = GTK_MESSAGE_INFO;
        switch (opts.kind) {
            case MessageKind::Info: type = GTK_MESSAGE_INFO; break;
            case MessageKind::Warning: type = GTK_MESSAGE_WARNING; break;
            case MessageKind::Error: type = GTK_MESSAGE_ERROR; break;
            case MessageKind::Question: type = GTK_MESSAGE_QUESTION; break;
        }
        GtkWindow* parent = backend_.ParentFor(opts.window);
        // The text goes through "%s" so that a percent sign in it is not read as a format.
        GtkWidget* dlg = gtk_message_dialog_new(parent, parent != nullptr ? GTK_DIALOG_MODAL : GtkDialogFlags{},
                                                type, GTK_BUTTONS_NONE, "%s", opts.message.c_str());
        gtk_window_set_modal(GTK_WINDOW(dlg), TRUE);
        gtk_window_set_title(GTK_WINDOW(dlg), opts.title.c_str());
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            // The response id is the button's index: with "是" and "否" they are 0 and 1. GTK's own
            // responses, such as closing the window, are negative and cannot collide with them.
            gtk_dialog_add_button(GTK_DIALOG(dlg), buttons[i].c_str(), static_cast<gint>(i));
            if (buttons[i] == opts.defaultButton) gtk_dialog_set_default_response(GTK_DIALOG(dlg), static_cast<gint>(i));
        }
        // Ours until Finish lets it go, even if its parent takes it along.
        return G_OBJECT(g_object_ref(dlg));
    }));
    if (open->response >= 0 && static_cast<std::size_t>(open->response) < buttons.size()) {
        return buttons[static_cast<std::size_t>(open->response)];
    }
    if (!opts.cancelButton.empty()) return opts.cancelButton;
    return Fail(ErrDialogCancelled);
}

}  // namespace tellam::platform::shell::gtk
