#include "host/registry.h"

#include <fmt/format.h>

#include "infra/session/session.h"
#include "host/event_payloads.h"

namespace tellam::host {

namespace shell = platform::shell;

namespace {

// A point in time travels as RFC 3339 text; anything else is refused.
shell::EventType TimeType() {
    return {"time (RFC 3339)", [](nlohmann::json& j) {
                return j.is_string() && infra::session::ParseRFC3339(j.get<std::string>()).has_value();
            }};
}

// The login session has its own decoder (it reads the RFC 3339 login time).
shell::EventType SessionType() {
    return {"Session", [](nlohmann::json& j) {
                if (!j.is_object()) return false;
                auto s = infra::session::SessionFromJson(j.dump());
                if (!s) return false;
                j = nlohmann::json(*s);
                return true;
            }};
}

shell::EventType RecordType(std::string_view record) {
    std::string name(record);
    if (record == "Session") return SessionType();
#define TELLAM_UI_RECORD_TYPE(T) \
    if (record == #T) return shell::EventType::Record<T>(name);
    TELLAM_UI_PAYLOAD_RECORDS(TELLAM_UI_RECORD_TYPE)
#undef TELLAM_UI_RECORD_TYPE
    // A record whose owner keeps its own form (the updater's state): any
    // object passes, and the owner is the only one that emits it.
    shell::EventType any = shell::EventType::Object();
    any.name = name;
    return any;
}

}  // namespace

shell::EventType PayloadType(const EventDef& def) {
    switch (def.kind) {
        case PayloadKind::Bool: return shell::EventType::Boolean();
        case PayloadKind::Uint: return shell::EventType::Unsigned();
        case PayloadKind::Text: return shell::EventType::Text();
        case PayloadKind::Time: return TimeType();
        case PayloadKind::Object: return RecordType(def.record);
    }
    return shell::EventType::Any();
}

Status RegisterEvents(shell::EventRegistry& registry) {
    for (const EventDef& def : kEvents) {
        if (auto st = registry.Register(std::string(def.name), PayloadType(def), def.pageEmit); !st) {
            return Fail(Error::Wrap(fmt::format("注册应用事件 {} 失败", def.name), st.error()));
        }
    }
    return Ok();
}

Result<std::shared_ptr<shell::EventRegistry>> NewEventRegistry() {
    auto registry = std::make_shared<shell::EventRegistry>();
    TL_CHECK(RegisterEvents(*registry));
    return registry;
}

}  // namespace tellam::host
