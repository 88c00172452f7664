#include "infra/logger/dropped_failures.h"

#include <mutex>
#include <string>

namespace tellam::infra::logger {
namespace {

struct Destination {
    std::mutex mu;
    std::weak_ptr<Logger> log;
};

// Never destroyed: a drop may happen on another thread while the process
// exits.
Destination& TheDestination() {
    static Destination* d = new Destination;
    return *d;
}

// Set while this thread writes a drop to the log: a sink that drops its own
// write failure comes back here and must not go round again.
thread_local bool t_reporting = false;

void LogDroppedFailure(const DroppedFailure& f) {
    std::shared_ptr<Logger> log;
    if (!t_reporting) {
        Destination& d = TheDestination();
        std::lock_guard lock(d.mu);
        log = d.log.lock();
    }
    if (!log) return WriteDroppedFailureToStderr(f);
    struct Reporting {
        Reporting() { t_reporting = true; }
        ~Reporting() { t_reporting = false; }
    } reporting;
    log->Warn("已忽略的失败", {{"reason", std::string(f.reason)}, {"error", f.error}, {"at", f.Location()}});
}

}  // namespace

void ReportDroppedFailuresTo(std::weak_ptr<Logger> log) {
    Destination& d = TheDestination();
    {
        std::lock_guard lock(d.mu);
        d.log = std::move(log);
    }
    SetDroppedFailureSink(&LogDroppedFailure);
}

}  // namespace tellam::infra::logger
