#include "controller/shell_link.h"

namespace tellam::controller {

namespace shell = platform::shell;

EmitFn ShellEmitter(AppSource app) {
    return [app = std::move(app)](std::string name, nlohmann::json data, std::string sender) {
        auto a = app ? app() : nullptr;
        if (!a) return;
        // A refused event is logged by the application itself.
        if (sender.empty()) {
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
        std::string_view one = list.substr(0, semi);
        if (!one.empty()) out.emplace_back(one);
        list = semi == std::string_view::npos ? std::string_view{} : list.substr(semi + 1);
    }
    return out;
}

class AppPrompt final : public SingleFilePrompt {
public:
    AppPrompt(std::shared_ptr<shell::App> app, shell::OpenFileOptions options)
        : app_(std::move(app)), options_(std::move(options)) {}

    Result<std::string> PromptForSingleSelection() override {
        if (!app_) return Fail("窗口程序尚未启动，无法打开文件对话框");
        return app_->GetDialogs().OpenFile(options_);
    }

private:
    std::shared_ptr<shell::App> app_;
    shell::OpenFileOptions options_;
};

}  // namespace

std::unique_ptr<SingleFilePrompt> ShellFileDialogs::OpenFile(const OpenFileOptions& options) {
    shell::OpenFileOptions o;
    o.title = options.Title;
    for (const auto& f : options.Filters) o.filters.push_back({f.DisplayName, Patterns(f.Pattern)});
    return std::make_unique<AppPrompt>(app_ ? app_() : nullptr, std::move(o));
}

}  // namespace tellam::controller
