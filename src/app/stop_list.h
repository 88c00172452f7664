#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "infra/logger/logger.h"

namespace tellam::app {

// The steps to run at exit, registered by the components that need them
// while the container is built. They run once, in the reverse order of
// their registration, each guarded: a step that throws is recorded in the
// crash log and the others still run.
class StopList {
public:
    void Register(std::string name, std::function<void()> step);
    // Runs every step not yet run, last registered first; returns their names in that order.
    std::vector<std::string> RunAll(const std::shared_ptr<infra::logger::Logger>& log);
    std::vector<std::string> Names() const;

private:
    struct Step {
        std::string name;
        std::function<void()> fn;
    };
    mutable std::mutex mu_;
    std::vector<Step> steps_;
};

}  // namespace tellam::app
