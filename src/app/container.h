#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/lazy.h"
#include "app/options.h"
#include "app/stop_list.h"
#include "app/trace.h"
#include "base/error.h"
#include "host/desktop_app.h"
#include "infra/logger/logger.h"
#include "platform/shell/bound_service.h"

namespace tellam::app {

class Container;

// The components of one business area (`wire_<area>.h`), each built on
// first need. An area is made by its first user and lives as long as the
// container; its constructor only remembers the container, so making it
// leaves no trace.
class AreaBase {
public:
    virtual ~AreaBase() = default;
};

// The program's components, each built once when a start-up call or another
// component first needs it, the start-up calls in their fixed order (the
// table in `startup_table.cpp`), and the stop steps the components register.
// One per run.
//
// Parts of the program that are not in this build keep their place: a
// component or call of theirs is recorded as absent where it would run, and
// the start-up log names them all once.
class Container {
public:
    explicit Container(Options opts);
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // Runs the start-up calls in order; the first failure stops the build
    // and is returned naming the component or call that failed.
    [[nodiscard]] Status Build();
    // Runs the stop steps (once), the last registered first.
    void Stop();

    // Taken out after the build; null when the build failed before making them.
    std::shared_ptr<host::DesktopApp> App() const;
    std::shared_ptr<infra::logger::Logger> Log() const;

    std::vector<std::string> TraceEntries() const { return trace_.Entries(); }
    // The bound services in the order they were handed to the shell.
    const std::vector<std::string>& HandedOver() const { return handedOver_; }
    // Everything the build found absent from this build, in order.
    const std::vector<std::string>& Absent() const { return absent_; }

    // The area `A`, made on first use.
    template <class A>
    A& Area() {
        static_assert(std::is_base_of_v<AreaBase, A>);
        std::lock_guard lock(areasMu_);
        if (A* found = FindArea<A>()) return *found;
        auto made = std::make_unique<A>(*this);
        A& area = *made;
        areas_.emplace_back(typeid(A), std::move(made));
        return area;
    }
    // The area `A` when something has made it; null otherwise.
    template <class A>
    A* FindArea() const {
        std::lock_guard lock(areasMu_);
        for (const auto& [type, area] : areas_) {
            if (type == typeid(A)) return static_cast<A*>(area.get());
        }
        return nullptr;
    }

    // --- for the areas -----------------------------------------------------
    Options& StartOptions() { return opts_; }
    // The one clock of the run, handed to every component that needs "now".
    const base::Clock& Clock() const { return opts_.clock != nullptr ? *opts_.clock : base::SystemClock(); }
    Trace& TraceLog() { return trace_; }
    // A stop step, run at exit in the reverse order of registration.
    void RegisterStop(std::string name, std::function<void()> step);
    // A step run once every start-up call has succeeded, in the order of
    // registration: what must not begin before the whole start is done (the
    // database migrated, among others).
    void AfterBuild(std::string name, std::function<void()> step);
    // A part of the program that this build lacks, at the place it would be made.
    void Absent(std::string what);
    // The stop step an absent component would have registered.
    void AbsentStop(std::string name);
    // Every bound service, built in the controller module's order (the
    // start-up table's) and handed to the shell in no fixed order.
    [[nodiscard]] Result<std::vector<platform::shell::BoundService>> Services();

private:
    Options opts_;
    Trace trace_;
    StopList stops_;
    std::vector<std::pair<std::string, std::function<void()>>> afterBuild_;
    bool stopped_ = false;
    std::vector<std::string> absent_;
    std::vector<std::string> handedOver_;
    // In the order they were made; let go of in the reverse order.
    mutable std::recursive_mutex areasMu_;
    std::vector<std::pair<std::type_index, std::unique_ptr<AreaBase>>> areas_;
};

}  // namespace tellam::app
