#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace tellam::platform::shell {

// The operator closed a file dialog without choosing. The text is fixed:
// callers recognise a cancel by it as well as by identity.
inline const Error ErrDialogCancelled = Error::New("cancelled by user");

struct FileFilter {
    std::string name{};                   // "Excel 工作簿"
    std::vector<std::string> patterns{};  // "*.xlsx"
};

struct OpenFileOptions {
    std::string title{};
    std::string folder{};  // where to start; empty: the toolkit's choice
    std::vector<FileFilter> filters{};
    std::string window{};  // the window the dialog belongs to; empty: none
};

struct SaveFileOptions {
    std::string title{};
    std::string folder{};
    std::string fileName{};  // suggested name
    std::vector<FileFilter> filters{};
    std::string window{};
};

struct FolderOptions {
    std::string title{};
    std::string folder{};
    std::string window{};
};

enum class MessageKind { Info, Warning, Error, Question };

struct MessageOptions {
    MessageKind kind = MessageKind::Info;
    std::string title{};
    std::string message{};
    // Button labels, left to right; empty: "确定" (a question: "是", "否").
    std::vector<std::string> buttons{};
    std::string defaultButton{};
    // What closing the dialog without a button counts as; empty: a cancel.
    std::string cancelButton{};
    std::string window{};
};

// Native file and message dialogs. Every call may come from any thread and
// blocks until the operator answers; the dialog itself runs on the UI thread.
// A cancel fails with ErrDialogCancelled.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    [[nodiscard]] virtual Result<std::string> OpenFile(const OpenFileOptions& opts) = 0;
    [[nodiscard]] virtual Result<std::vector<std::string>> OpenFiles(const OpenFileOptions& opts) = 0;
    [[nodiscard]] virtual Result<std::string> SaveFile(const SaveFileOptions& opts) = 0;
    [[nodiscard]] virtual Result<std::string> ChooseFolder(const FolderOptions& opts) = 0;
    // The label of the button pressed.
    [[nodiscard]] virtual Result<std::string> Message(const MessageOptions& opts) = 0;
};

}  // namespace tellam::platform::shell
