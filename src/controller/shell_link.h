#pragma once

#include <memory>
#include <mutex>

#include "controller/events.h"
#include "controller/file_prompt.h"
#include "platform/shell/app.h"

// The controllers' two ways into the window shell, usable before the shell
// application exists (controllers are built first) and connected once it does.
namespace tellam::controller {

// Emits through the application: a broadcast, or with a sender the event
// meant for one window. Nothing once the application is gone.
EmitFn ShellEmitter(std::weak_ptr<platform::shell::App> app);

// Open-file dialogs of the application's backend.
class ShellFileDialogs final : public FileDialogs {
public:
    void Attach(std::weak_ptr<platform::shell::App> app);
    std::unique_ptr<SingleFilePrompt> OpenFile(const OpenFileOptions& options) override;

private:
    std::mutex mu_;
    std::weak_ptr<platform::shell::App> app_;
};

}  // namespace tellam::controller
