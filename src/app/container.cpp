/*
 * Walks the start-up table, where each call pulls in the components it needs, and keeps a trace of
 * the calls, stop steps and absences. Build runs the calls and then the deferred steps, which the
 * calls may have queued; Stop runs the registered steps once and closes the database after them.
 * The trace, the stop list and the list of areas are shared by the whole run.
 */
#include "app/container.h"

#include <fmt/format.h>

#include <algorithm>
#include <random>

#include "app/startup_table.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "infra/crashlog/crashlog.h"

namespace tellam::app {

namespace shell = platform::shell;

Container::Container(Options opts) : opts_(std::move(opts)) {}

Container::~Container() {
    // Later areas hold on to the earlier ones' components; they go first.
    std::lock_guard lock(areasMu_);
    while (!areas_.empty()) areas_.pop_back();
}

Status Container::Build() {
    for (const StartupCall& call : StartupCalls()) {
        trace_.Add(fmt::format("call {} {}", call.number, call.name));
        TL_CHECK(call.run(*this));
    }
    // A step must not call AfterBuild itself: growing the vector would invalidate this loop's
    // iterators.
    for (auto& [name, step] : afterBuild_) {
        trace_.Add("after build " + name);
        step();
    }
    afterBuild_.clear();
    return Ok();
}

void Container::Stop() {
    if (stopped_) return;
    // Set before the steps run, so that a step calling Stop again returns at once.
    stopped_ = true;
    auto log = Log();
    // A build that failed before the logger was made still has somewhere to report its stop steps.
    if (!log) log = infra::logger::NewStderr();
    for (const std::string& name : stops_.RunAll(log)) trace_.Add("stop " + name);
    // After every stop step: the servers and tasks they end are the last
    // writers.
    if (CoreArea* core = FindArea<CoreArea>()) {
        infra::crashlog::Guard(log, "stop database", [core] { core->CloseDatabase(); });
    }
}

std::shared_ptr<host::DesktopApp> Container::App() const {
    const HostArea* host = FindArea<HostArea>();
    return host ? host->BuiltApp() : nullptr;
}

std::shared_ptr<infra::logger::Logger> Container::Log() const {
    const CoreArea* core = FindArea<CoreArea>();
    return core ? core->BuiltLogger() : nullptr;
}

void Container::RegisterStop(std::string name, std::function<void()> step) {
    trace_.Add("register stop " + name);
    stops_.Register(std::move(name), std::move(step));
}

void Container::AfterBuild(std::string name, std::function<void()> step) {
    afterBuild_.emplace_back(std::move(name), std::move(step));
}

void Container::Absent(std::string what) {
    trace_.Add("absent " + what);
    // The trace keeps each mention of an absent part, this list just the first.
    if (std::find(absent_.begin(), absent_.end(), what) == absent_.end()) absent_.push_back(std::move(what));
}

void Container::AbsentStop(std::string name) {
    // Registered where the absent component would register it, so the exit
    // runs its steps in the order of a full build.
    RegisterStop(std::move(name), [] {});
}

Result<std::vector<shell::BoundService>> Container::Services() {
    std::vector<shell::BoundService> out;
    for (const controller::ServiceProvider& p : BoundServices(*this)) {
        if (!p.Present()) {
            Absent(p.name);
            continue;
        }
        out.push_back(TL_TRY(p.provide()));
    }
    std::mt19937 rng(opts_.shuffleSeed ? *opts_.shuffleSeed : std::random_device{}());
    std::shuffle(out.begin(), out.end(), rng);
    // Services can be called again after the build, so the names of the earlier hand-over are
    // dropped first.
    handedOver_.clear();
    for (const auto& s : out) handedOver_.push_back(s.Name());
    return out;
}

}  // namespace tellam::app
