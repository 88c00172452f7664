#pragma once

// File dialogs for controller tests.

#include <deque>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "controller/file_prompt.h"

namespace tellam::testing {

// File dialogs that answer from a script, in order (nothing scripted: a
// cancel), and keep what each was asked with.
class ScriptedDialogs final : public controller::FileDialogs {
public:
    using Asked = std::variant<controller::OpenFileOptions, controller::SaveFileOptions>;

    std::unique_ptr<controller::SingleFilePrompt> OpenFile(const controller::OpenFileOptions& o) override {
        return Next(o);
    }
    std::unique_ptr<controller::SingleFilePrompt> SaveFile(const controller::SaveFileOptions& o) override {
        return Next(o);
    }
    // What the last dialog shown was asked with, when it was a save dialog.
    const controller::SaveFileOptions& LastSave() const { return std::get<controller::SaveFileOptions>(asked.back()); }

    std::deque<Result<std::string>> answers;
    std::vector<Asked> asked;

private:
    struct Prompt final : controller::SingleFilePrompt {
        explicit Prompt(Result<std::string> a) : answer(std::move(a)) {}
        Result<std::string> PromptForSingleSelection() override { return answer; }
        Result<std::string> answer;
    };

    std::unique_ptr<controller::SingleFilePrompt> Next(Asked o) {
        asked.push_back(std::move(o));
        Result<std::string> a = Fail("cancelled by user");
        if (!answers.empty()) {
            a = answers.front();
            answers.pop_front();
        }
        return std::make_unique<Prompt>(std::move(a));
    }
};

}  // namespace tellam::testing
