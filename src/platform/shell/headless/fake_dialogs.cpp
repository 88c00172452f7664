/*
 * Answers dialog calls from two queues, one shared by the file and folder dialogs and one for
 * messages. Each call logs its request before looking for an answer, so cancelled dialogs appear
 * in the log too. One mutex guards both queues and the log.
 */
#include "platform/shell/headless/fake_dialogs.h"

namespace tellam::platform::shell::headless {

// Callers must already hold the mutex; it is not recursive, so this function must not lock it
// again.
Result<std::string> FakeDialogs::NextFile() {
    if (file_answers_.empty()) return Fail(ErrDialogCancelled);
    auto a = std::move(file_answers_.front());
    file_answers_.pop_front();
    return a;
}

Result<std::string> FakeDialogs::OpenFile(const OpenFileOptions& opts) {
    std::lock_guard lock(mu_);
    requests_.emplace_back(opts);
    return NextFile();
}

Result<std::vector<std::string>> FakeDialogs::OpenFiles(const OpenFileOptions& opts) {
    std::lock_guard lock(mu_);
    requests_.emplace_back(opts);
    auto a = TL_TRY(NextFile());
    std::vector<std::string> out;
    std::size_t start = 0;
    // Empty parts are skipped, so "a\n\nb" gives two paths and an empty answer gives an empty
    // list. After a trailing newline, start equals the size, where substr is still valid and
    // returns an empty string.
    while (start <= a.size()) {
        auto nl = a.find('\n', start);
        std::string part = a.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!part.empty()) out.push_back(part);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

Result<std::string> FakeDialogs::SaveFile(const SaveFileOptions& opts) {
    std::lock_guard lock(mu_);
    requests_.emplace_back(opts);
    return NextFile();
}

Result<std::string> FakeDialogs::ChooseFolder(const FolderOptions& opts) {
    std::lock_guard lock(mu_);
    requests_.emplace_back(opts);
    return NextFile();
}

Result<std::string> FakeDialogs::Message(const MessageOptions& opts) {
    std::lock_guard lock(mu_);
    requests_.emplace_back(opts);
    // A scripted answer is returned as it is, without checking that it names one of the offered
    // buttons.
    if (!message_answers_.empty()) {
        auto a = std::move(message_answers_.front());
        message_answers_.pop_front();
        return a;
    }
    if (!opts.defaultButton.empty()) return opts.defaultButton;
    if (!opts.buttons.empty()) return opts.buttons.front();
    // Reached only when the options name no button at all.
    return opts.kind == MessageKind::Question ? std::string("是") : std::string("确定");
}

void FakeDialogs::QueueFileAnswer(Result<std::string> answer) {
    std::lock_guard lock(mu_);
    file_answers_.push_back(std::move(answer));
}

void FakeDialogs::QueueMessageAnswer(Result<std::string> answer) {
    std::lock_guard lock(mu_);
    message_answers_.push_back(std::move(answer));
}

std::size_t FakeDialogs::QueuedFileAnswers() const {
    std::lock_guard lock(mu_);
    return file_answers_.size();
}

// Returns a copy, so the caller can read it while other calls add requests.
std::vector<FakeDialogs::Request> FakeDialogs::Requests() const {
    std::lock_guard lock(mu_);
    return requests_;
}

}  // namespace tellam::platform::shell::headless
