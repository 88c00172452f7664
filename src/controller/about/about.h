#pragma once

#include <filesystem>
#include <memory>

#include "base/error.h"
#include "controller/about/about_records.h"
#include "controller/guard.h"
#include "controller/shell_link.h"
#include "controller/window/window_opener.h"
#include "platform/shell/bound_service.h"
#include "service/about/about_service.h"

namespace tellam::controller {

inline const Error ErrNoDataDir = Error::New("无法定位数据目录");
inline const Error ErrNoLogFile = Error::New("无法定位日志文件");
inline const Error ErrLogFileNotYet = Error::New("日志文件尚未生成，使用一段时间后再打开");

// Hands a path to the system file manager, on the window shell's UI thread.
using PathOpener = std::function<Status(const std::filesystem::path&)>;

// The bound service "About": what the About page shows of the program and the
// machine, and opening the data folder and the log file. No login needed.
class AboutController {
public:
    // `open` is the shell's opener (it answers "应用尚未就绪" itself before
    // the application exists).
    AboutController(std::shared_ptr<const service::AboutService> about, PathOpener open);

    Result<AboutResponse> Get() const;
    Status OpenDataDir() const;
    Status OpenLogFile() const;

private:
    std::shared_ptr<const service::AboutService> about_;
    PathOpener open_;
};

std::shared_ptr<AboutController> NewAbout(std::shared_ptr<const service::AboutService> about,
                                          PathOpener open);

// The shell's opener behind an AppSource: "应用尚未就绪" before the
// application exists, "打开失败: …" for a path the file manager cannot show.
PathOpener ShellPathOpener(AppSource app);

platform::shell::BoundService BindAbout(std::shared_ptr<AboutController> a);

// The bound service "Contact": the support window, for a logged-in operator.
class ContactController {
public:
    ContactController(std::shared_ptr<Guard> guard, std::shared_ptr<WindowOpener> windows);

    Status OpenWindow() const;

private:
    std::shared_ptr<Guard> guard_;
    std::shared_ptr<WindowOpener> windows_;
};

std::shared_ptr<ContactController> NewContact(std::shared_ptr<Guard> guard, std::shared_ptr<WindowOpener> windows);

platform::shell::BoundService BindContact(std::shared_ptr<ContactController> c);

}  // namespace tellam::controller
