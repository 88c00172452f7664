#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "infra/logger/logger.h"

namespace tellam::infra::ui {

// One-shot timers of the desktop host (the fallback shows and hides of its
// windows). A task that throws is recorded in the crash log under its name.
class Timers {
public:
    virtual ~Timers() = default;
    virtual void After(std::chrono::milliseconds delay, std::string task, std::function<void()> fn) = 0;
};

// Each timer sleeps on a background task of its own; nothing is cancelled,
// so a task must check that what it acts on still exists.
std::shared_ptr<Timers> NewThreadTimers(std::shared_ptr<logger::Logger> log);

}  // namespace tellam::infra::ui
