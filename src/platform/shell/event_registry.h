#pragma once

#include <functional>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace tellam::platform::shell {

// The payload type registered for one event name: a display name used in
// mismatch reports and a decoder that accepts a JSON payload (possibly
// normalising it, for a record) or refuses it.
struct EventType {
    std::string name;
    std::function<bool(nlohmann::json&)> decode;

    static EventType Any();
    static EventType Boolean();
    static EventType Integer();   // signed whole number
    static EventType Unsigned();  // whole number >= 0 (ids)
    static EventType Text();
    static EventType Object();

    // A record with nlohmann from_json/to_json: the payload is decoded into T
    // and re-encoded, so listeners see exactly T's JSON form.
    template <class T>
    static EventType Record(std::string name) {
        return {std::move(name), [](nlohmann::json& j) {
                    try {
                        T value = j.template get<T>();
                        j = nlohmann::json(value);
                        return true;
                    } catch (const nlohmann::json::exception&) {
                        return false;
                    }
                }};
    }
};

// Whether pages may emit an event; everything else the program alone emits.
enum class PageEmit { No, Yes };

// The registry of application event names with their payload types. It is
// filled at program initialisation, before the application is built, and
// read from every thread afterwards (reads and registrations are safe from
// any thread).
class EventRegistry {
public:
    struct Entry {
        std::string name;
        EventType type;
        PageEmit page = PageEmit::No;
    };

    // Fails on an empty name, a name already registered, or a name with a
    // colon (those are the shell's own).
    [[nodiscard]] Status Register(std::string name, EventType type, PageEmit page = PageEmit::No);

    bool Has(std::string_view name) const;
    // A copy of the entry, or nullopt for an unregistered name.
    std::optional<Entry> Find(std::string_view name) const;
    // The names pages may emit, in registration order.
    std::vector<std::string> PageEmittable() const;
    // All entries in registration order.
    std::vector<Entry> Entries() const;

    // Checks `data` against the registered type of `name`. An unregistered
    // name passes unchanged (the program may emit one-off names); a mismatch
    // fails with a text naming the event, the payload's type and the
    // registered type.
    [[nodiscard]] Status Check(std::string_view name, nlohmann::json& data) const;

private:
    mutable std::shared_mutex mu_;
    std::vector<Entry> entries_;
};

}  // namespace tellam::platform::shell
