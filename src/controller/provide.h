#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/error.h"
#include "platform/shell/bound_service.h"

// The registration of the pages' bound services. Each controller is an
// ordinary shared component (whatever else needs it gets the same object)
// and, through its binding function, a member of the group of bound services
// handed to the window shell.
namespace tellam::controller {

// One member of the group: how to get the controller's bound service, or
// nothing for an area that is not part of this build.
struct ServiceProvider {
    std::string name;
    std::function<Result<platform::shell::BoundService>()> provide;

    bool Present() const { return static_cast<bool>(provide); }
};

// `build` gives the shared controller (built once, on first need); `bind`
// makes its bound service, the shell's start-up and shutdown hooks included.
template <class C, class Build, class Bind>
ServiceProvider ProvideService(std::string name, Build build, Bind bind) {
    return {std::move(name), [build = std::move(build), bind = std::move(bind)]() -> Result<platform::shell::BoundService> {
                Result<std::shared_ptr<C>> controller = build();
                if (!controller) return Fail(controller.error());
                return bind(std::move(*controller));
            }};
}

// A bound service that this build does not have.
inline ServiceProvider AbsentService(std::string name) { return {std::move(name), {}}; }

}  // namespace tellam::controller
