/*
 * Turns a delayed call into a background task that sleeps out the delay and then runs the
 * function.
 */
#include "infra/ui/timers.h"

#include <thread>

#include "infra/crashlog/crashlog.h"

namespace tellam::infra::ui {

namespace {

class ThreadTimers final : public Timers {
public:
    explicit ThreadTimers(std::shared_ptr<logger::Logger> log) : log_(std::move(log)) {}

    void After(std::chrono::milliseconds delay, std::string task, std::function<void()> fn) override {
        // The closure owns the delay and the function and does not capture `this`, so a sleeping
        // timer does not need this object.
        crashlog::Go(log_, std::move(task), [delay, fn = std::move(fn)] {
            std::this_thread::sleep_for(delay);
            fn();
        });
    }

private:
    std::shared_ptr<logger::Logger> log_;
};

}  // namespace

std::shared_ptr<Timers> NewThreadTimers(std::shared_ptr<logger::Logger> log) {
    return std::make_shared<ThreadTimers>(std::move(log));
}

}  // namespace tellam::infra::ui
