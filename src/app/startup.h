#pragma once

#include <memory>
#include <optional>

#include "app/container.h"
#include "base/error.h"
#include "infra/logger/logger.h"
#include "host/desktop_app.h"

namespace tellam::app {

// Exit codes of the process.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;

inline const Error ErrNoApplication = Error::New("应用实例未创建");

// The start records: a warning when the crash log could not be installed,
// then "应用启动" with the version, the process id and the crash log's path.
void logStartup(const std::shared_ptr<infra::logger::Logger>& log, const std::optional<Error>& crashLogError);

// A failed start: "tellam: 程序启动失败：<cause>" on standard error, one line
// "<local time>  程序启动失败：<cause>" appended to "logs/startup-error.log" of
// the data folder when it can be written, an Error record, and a message
// dialog when the application already exists.
void reportStartupFailure(const std::shared_ptr<infra::logger::Logger>& log, const Error& err, host::DesktopApp* app,
                          const base::Clock& clock);

// The life of the program: installs the crash log, claims the single
// instance (a second launch hands over to the running one and ends there,
// before anything is built), builds the container, runs the window shell
// until the operator quits and runs the stop steps. Returns the exit code:
// kExitFailed after a failed start or run, kExitOk otherwise (also for a
// second launch that handed over).
int Main(Options opts);

}  // namespace tellam::app
