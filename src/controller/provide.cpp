/*
 * Joins the controllers to the window shell: file dialogs behind the single-file prompt, and the
 * bound services "Admin" and "Store". OpenFile and SaveFile only prepare a prompt; the dialog is
 * shown when PromptForSingleSelection is called on it. The app is looked up when the prompt is
 * made, so Attach has to come first. A prompt made without a living app still exists, but answers
 * with an error.
 */
#include "controller/provide.h"

namespace tellam::controller {

namespace shell = platform::shell;

namespace {

inline const Error ErrDialogsNotReady = Error::New("窗口尚未就绪，无法打开文件对话框");

// One dialog, shown when the calling method asks for the choice.
class ShellPrompt final : public SingleFilePrompt {
public:
    using Show = std::function<Result<std::string>(shell::Dialogs&)>;
    ShellPrompt(std::shared_ptr<shell::App> app, Show show) : app_(std::move(app)), show_(std::move(show)) {}

    Result<std::string> PromptForSingleSelection() override {
        if (!app_) return Fail(ErrDialogsNotReady);
        // Runs on the caller's thread, and what the dialog returns, a cancel included, is passed
        // on as it is.
        return show_(app_->GetDialogs());
    }

private:
    // Shared ownership: a prompt keeps the app alive until the prompt is destroyed, though
    // ShellFileDialogs itself holds it weakly.
    std::shared_ptr<shell::App> app_;
    Show show_;
};

// Splits a filter's pattern list at the semicolons, trims the spaces and drops empty pieces:
// "*.xlsx; *.xls;" gives "*.xlsx" and "*.xls". An empty text gives an empty list.
std::vector<std::string> SplitPatterns(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    // A start equal to the size is still valid for substr and gives an empty piece. After the last
    // piece start is the size plus one, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view one = text.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
        if (!one.empty()) out.emplace_back(one);
        start = end + 1;
    }
    return out;
}

}  // namespace

// Carries over the title and the filters; the flags for files and directories are dealt with in
// OpenFile.
shell::OpenFileOptions ToShellOptions(const OpenFileOptions& options) {
    shell::OpenFileOptions out;
    out.title = options.Title;
    for (const FileFilter& f : options.Filters) out.filters.push_back({f.DisplayName, SplitPatterns(f.Pattern)});
    return out;
}

// Held weakly, so the dialogs don't keep the app alive. A later call replaces the app for new
// prompts, while those already made keep theirs.
void ShellFileDialogs::Attach(std::weak_ptr<shell::App> app) {
    std::lock_guard lock(mu_);
    app_ = std::move(app);
}

std::unique_ptr<SingleFilePrompt> ShellFileDialogs::OpenFile(const OpenFileOptions& options) {
    std::shared_ptr<shell::App> app;
    {
        // The lock covers only the copy of the pointer, so it is not held while a dialog is open.
        std::lock_guard lock(mu_);
        // Null when no app was attached or it is gone; ShellPrompt turns that into its error.
        app = app_.lock();
    }
    // The folder dialog is for directories alone. With both flags set, or neither, the file dialog
    // is used.
    if (options.CanChooseDirectories && !options.CanChooseFiles) {
        shell::FolderOptions folder{options.Title, {}, {}};
        return std::make_unique<ShellPrompt>(app, [folder](shell::Dialogs& d) { return d.ChooseFolder(folder); });
    }
    shell::OpenFileOptions open = ToShellOptions(options);
    // The lambda owns a copy of the options, since the prompt may outlive the caller's.
    return std::make_unique<ShellPrompt>(app, [open](shell::Dialogs& d) { return d.OpenFile(open); });
}

std::unique_ptr<SingleFilePrompt> ShellFileDialogs::SaveFile(shell::SaveFileOptions options) {
    std::shared_ptr<shell::App> app;
    {
        std::lock_guard lock(mu_);
        app = app_.lock();
    }
    return std::make_unique<ShellPrompt>(app, [options = std::move(options)](shell::Dialogs& d) {
        return d.SaveFile(options);
    });
}

shell::BoundService BoundAdmin(const std::shared_ptr<Admin>& admin) {
    shell::BoundService s("Admin");
    BindMethod(s, admin, "GetLoginBootstrap", &Admin::GetLoginBootstrap);
    BindMethod(s, admin, "SuggestUsernames", &Admin::SuggestUsernames);
    BindMethod(s, admin, "Login", &Admin::Login);
    BindMethod(s, admin, "Logout", &Admin::Logout);
    BindMethod(s, admin, "GetInfo", &Admin::GetInfo);
    BindMethod(s, admin, "MarkFirstPasswordPrompted", &Admin::MarkFirstPasswordPrompted);
    BindMethod(s, admin, "SkipFirstPasswordChange", &Admin::SkipFirstPasswordChange);
    BindMethod(s, admin, "ChangePassword", &Admin::ChangePassword);
    BindMethod(s, admin, "UpdateProfile", &Admin::UpdateProfile);
    BindMethod(s, admin, "List", &Admin::List);
    BindMethod(s, admin, "Create", &Admin::Create);
    BindMethod(s, admin, "UpdateRole", &Admin::UpdateRole);
    BindMethod(s, admin, "UpdateStatus", &Admin::UpdateStatus);
    BindMethod(s, admin, "UpdateContactPermission", &Admin::UpdateContactPermission);
    BindMethod(s, admin, "Delete", &Admin::Delete);
    BindMethod(s, admin, "Reorder", &Admin::Reorder);
    BindMethod(s, admin, "ResetPassword", &Admin::ResetPassword);
    BindMethod(s, admin, "IssueMobileLoginTicket", &Admin::IssueMobileLoginTicket);
    // Adds the controller's start-up and shutdown hooks to the same service, next to its methods.
    BindHooks(s, admin);
    return s;
}

shell::BoundService BoundStore(const std::shared_ptr<Store>& store) {
    shell::BoundService s("Store");
    BindMethod(s, store, "GetStore", &Store::GetStore);
    BindMethod(s, store, "UpdateStore", &Store::UpdateStore);
    BindMethod(s, store, "UploadLogo", &Store::UploadLogo);
    BindHooks(s, store);
    return s;
}

}  // namespace tellam::controller
