#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

namespace tellam::controller {

// One entry of a file dialog's type list: "图片文件" with "*.png;*.jpg".
struct FileFilter {
    std::string DisplayName;
    std::string Pattern;
};

struct OpenFileOptions {
    std::string Title;
    std::vector<FileFilter> Filters;
    bool CanChooseFiles = true;
    bool CanChooseDirectories = false;
    bool CanCreateDirectories = false;
    std::string Directory{};  // where the dialog opens; empty: the toolkit's choice
};

struct SaveFileOptions {
    std::string Message;          // the dialog's title
    std::string DefaultFilename;  // the suggested name
    std::vector<FileFilter> Filters;
    bool CanCreateDirectories = false;
};

// A file dialog set up by its caller, shown once.
class SingleFilePrompt {
public:
    virtual ~SingleFilePrompt() = default;
    // The chosen path. A dialog closed without a choice fails with the text
    // "cancelled by user" or answers an empty path.
    [[nodiscard]] virtual Result<std::string> PromptForSingleSelection() = 0;
};

// Makes the dialogs bound methods show; the window shell provides the real one.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::unique_ptr<SingleFilePrompt> OpenFile(const OpenFileOptions& options) = 0;
    // A dialogs source without save dialogs answers each with a failure.
    virtual std::unique_ptr<SingleFilePrompt> SaveFile(const SaveFileOptions& options);
};

struct FileChoice {
    std::string Path;
    bool Cancelled = false;
};

// Shows the dialog. Closing it without a choice is no failure but a quiet
// cancel (empty path, Cancelled); every other dialog failure is returned.
[[nodiscard]] Result<FileChoice> PromptSingleFile(SingleFilePrompt& prompt);

}  // namespace tellam::controller
