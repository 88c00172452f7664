#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/shell/dialogs.h"

namespace tellam::platform::shell::headless {

// Recording dialogs for tests: every request is kept; answers are scripted
// in advance, in order, per kind. With nothing scripted a file dialog is
// cancelled and a message dialog answers its default (or first) button.
class FakeDialogs final : public Dialogs {
public:
    using Request = std::variant<OpenFileOptions, SaveFileOptions, FolderOptions, MessageOptions>;

    [[nodiscard]] Result<std::string> OpenFile(const OpenFileOptions& opts) override;
    [[nodiscard]] Result<std::vector<std::string>> OpenFiles(const OpenFileOptions& opts) override;
    [[nodiscard]] Result<std::string> SaveFile(const SaveFileOptions& opts) override;
    [[nodiscard]] Result<std::string> ChooseFolder(const FolderOptions& opts) override;
    [[nodiscard]] Result<std::string> Message(const MessageOptions& opts) override;

    // The next open/save/folder dialog answers this (a path, or an error such
    // as ErrDialogCancelled); OpenFiles takes its paths from one answer
    // separated by '\n'.
    void QueueFileAnswer(Result<std::string> answer);
    void QueueMessageAnswer(Result<std::string> answer);
    std::vector<Request> Requests() const;
    // File answers queued and not yet given.
    std::size_t QueuedFileAnswers() const;

private:
    Result<std::string> NextFile();

    mutable std::mutex mu_;
    std::deque<Result<std::string>> file_answers_;
    std::deque<Result<std::string>> message_answers_;
    std::vector<Request> requests_;
};

}  // namespace tellam::platform::shell::headless
