/*
 * Connects controllers to a shell application that may not exist yet. Both the event emitter and
 * the file dialogs hold a function that yields the application and call it at each use, so they
 * can be built early. An event without an application is dropped, whereas a dialog returns an
 * error, because its caller is waiting for an answer.
 */
#include "controller/shell_link.h"

#include <type_traits>

namespace tellam::controller {

namespace shell = platform::shell;

EmitFn ShellEmitter(AppSource app) {
    return [app = std::move(app)](std::string name, nlohmann::json data, std::string sender) {
        // The source itself may be empty, and calling an empty std::function throws, so it is
        // tested first.
        auto a = app ? app() : nullptr;
        if (!a) return;
        // A refused event is logged by the application itself.
        if (sender.empty()) {
            // No sender means a broadcast. Event functions return nothing, so the status is
            // dropped on purpose.
            Ignore(a->Emit(std::move(name), std::move(data)), "被拒绝的事件由应用自己记录");
        } else {
            Ignore(a->EmitFrom(std::move(sender), std::move(name), std::move(data)),
                   "被拒绝的事件由应用自己记录");
        }
    };
}

namespace {

// Splits "*.png;*.jpg" into the shell's pattern list.
std::vector<std::string> Patterns(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        size_t semi = list.find(';');
        // Without a semicolon `semi` is npos, and substr then takes the rest of the list.
        std::string_view one = list.substr(0, semi);
        // Skips empty pieces, so "*.png;;*.jpg" or a trailing semicolon adds no blank pattern.
        if (!one.empty()) out.emplace_back(one);
        // For "*.png;*.jpg" the first round finds the semicolon at 5 and leaves "*.jpg"; the
        // second finds none and empties the list, which ends the loop.
        list = semi == std::string_view::npos ? std::string_view{} : list.substr(semi + 1);
    }
    return out;
}

// `Options` is the shell's open or save options; the dialog is shown by
// the call those options pick.
template <class Options>
class AppPrompt final : public SingleFilePrompt {
public:
    AppPrompt(std::shared_ptr<shell::App> app, Options options)
        : app_(std::move(app)), options_(std::move(options)) {}

    Result<std::string> PromptForSingleSelection() override {
        // The failure is reported here and not when the prompt is built, so building one is
        // possible without an application.
        if (!app_) return Fail("窗口程序尚未启动，无法打开文件对话框");
        // if constexpr drops the branches that don't match; the other calls would have to compile
        // with the wrong option type.
        if constexpr (std::is_same_v<Options, shell::SaveFileOptions>) return app_->GetDialogs().SaveFile(options_);
        else if constexpr (std::is_same_v<Options, shell::FolderOptions>) return app_->GetDialogs().ChooseFolder(options_);
        else return app_->GetDialogs().OpenFile(options_);
    }

private:
    std::shared_ptr<shell::App> app_;
    Options options_;
};

std::vector<shell::FileFilter> ShellFilters(const std::vector<FileFilter>& filters) {
    std::vector<shell::FileFilter> out;
    for (const auto& f : filters) out.push_back({f.DisplayName, Patterns(f.Pattern)});
    return out;
}

}  // namespace

std::unique_ptr<SingleFilePrompt> ShellFileDialogs::OpenFile(const OpenFileOptions& options) {
    // Folders alone get the folder dialog. If files are allowed too, the open-file dialog is used.
    if (options.CanChooseDirectories && !options.CanChooseFiles) {
        shell::FolderOptions f;
        f.title = options.Title;
        f.folder = options.Directory;
        // The application is fetched now, not when the prompt is shown: a prompt built too early
        // keeps its null and fails even if the application starts meanwhile.
        return std::make_unique<AppPrompt<shell::FolderOptions>>(app_ ? app_() : nullptr, std::move(f));
    }
    shell::OpenFileOptions o;
    o.folder = options.Directory;
    o.title = options.Title;
    o.filters = ShellFilters(options.Filters);
    return std::make_unique<AppPrompt<shell::OpenFileOptions>>(app_ ? app_() : nullptr, std::move(o));
}

std::unique_ptr<SingleFilePrompt> ShellFileDialogs::SaveFile(const SaveFileOptions& options) {
    shell::SaveFileOptions o;
    // The save options' Message serves as the dialog title.
    o.title = options.Message;
    o.fileName = options.DefaultFilename;
    o.filters = ShellFilters(options.Filters);
    return std::make_unique<AppPrompt<shell::SaveFileOptions>>(app_ ? app_() : nullptr, std::move(o));
}

}  // namespace tellam::controller
