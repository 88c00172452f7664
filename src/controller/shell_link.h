#pragma once

#include <functional>
#include <memory>

#include "controller/events.h"
#include "controller/file_prompt.h"
#include "platform/shell/app.h"

// The controllers' two ways into the window shell. Controllers are built
// before the shell application exists, so both ask for it at each use.
namespace tellam::controller {

// The shell application once it exists; null before that (the same source
// the Window controller takes).
using AppSource = std::function<std::shared_ptr<platform::shell::App>()>;

// Emits through the application: a broadcast, or with a sender the event
// meant for one window. Nothing while there is no application.
EmitFn ShellEmitter(AppSource app);

// Open- and save-file dialogs of the application's backend; a dialog asked
// for before the application exists fails.
class ShellFileDialogs final : public FileDialogs {
public:
    explicit ShellFileDialogs(AppSource app) : app_(std::move(app)) {}
    std::unique_ptr<SingleFilePrompt> OpenFile(const OpenFileOptions& options) override;
    std::unique_ptr<SingleFilePrompt> SaveFile(const SaveFileOptions& options) override;

private:
    AppSource app_;
};

}  // namespace tellam::controller
