/*
 * Keeps named exit steps under a lock and runs them newest first, each inside a crash-log guard.
 */
#include "app/stop_list.h"

#include "infra/crashlog/crashlog.h"

namespace tellam::app {

void StopList::Register(std::string name, std::function<void()> step) {
    std::lock_guard lock(mu_);
    steps_.push_back({std::move(name), std::move(step)});
}

std::vector<std::string> StopList::RunAll(const std::shared_ptr<infra::logger::Logger>& log) {
    std::vector<Step> steps;
    {
        std::lock_guard lock(mu_);
        // Empties the list under the lock and runs the steps without it, so a step may itself call
        // Register, and a second RunAll does not repeat them.
        steps.swap(steps_);
    }
    std::vector<std::string> ran;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        infra::crashlog::Guard(log, "stop " + it->name, [&] {
            if (it->fn) it->fn();
        });
        ran.push_back(it->name);
    }
    return ran;
}

std::vector<std::string> StopList::Names() const {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    for (const Step& s : steps_) out.push_back(s.name);
    return out;
}

}  // namespace tellam::app
