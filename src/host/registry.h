#pragma once

#include <memory>

#include "base/error.h"
#include "host/events.h"
#include "platform/shell/event_registry.h"

namespace tellam::host {

// The shell's payload type for one event of the table: booleans, ids, texts,
// RFC 3339 times and the payload records each decode only what their kind
// allows, so a page cannot slip a number in where a member id is meant.
platform::shell::EventType PayloadType(const EventDef& def);

// Registers every event of kEvents, in table order, with its payload type and
// whether pages may emit it. Fails when a name is registered already.
[[nodiscard]] Status RegisterEvents(platform::shell::EventRegistry& registry);

// A registry filled with every application event, for the application.
[[nodiscard]] Result<std::shared_ptr<platform::shell::EventRegistry>> NewEventRegistry();

}  // namespace tellam::host
