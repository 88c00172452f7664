/*
 * Keeps the known event names with their payload decoders and page permission, and tests payloads
 * against them. Register appends to a list that the queries scan in order under a shared lock,
 * handing out copies so that no caller holds a reference into it. Check builds on Find and runs
 * the decoder outside the lock.
 */
#include "platform/shell/event_registry.h"

#include <mutex>

#include <fmt/format.h>

namespace tellam::platform::shell {

EventType EventType::Any() {
    return {"any", [](nlohmann::json&) { return true; }};
}
EventType EventType::Boolean() {
    return {"boolean", [](nlohmann::json& j) { return j.is_boolean(); }};
}
EventType EventType::Integer() {
    // True for signed and unsigned storage alike; 1.0 is stored as a float and refused.
    return {"integer", [](nlohmann::json& j) { return j.is_number_integer(); }};
}
EventType EventType::Unsigned() {
    return {"unsigned integer", [](nlohmann::json& j) {
                if (j.is_number_unsigned()) return true;
                // JSON parsers hand small positive whole numbers over as
                // signed; both stand for the same id.
                if (j.is_number_integer() && j.get<std::int64_t>() >= 0) {
                    // Re-stored as unsigned so that listeners see one representation: a signed 42
                    // becomes an unsigned 42, while -1 falls through to the refusal.
                    j = j.get<std::uint64_t>();
                    return true;
                }
                return false;
            }};
}
EventType EventType::Text() {
    return {"string", [](nlohmann::json& j) { return j.is_string(); }};
}
EventType EventType::Object() {
    return {"object", [](nlohmann::json& j) { return j.is_object(); }};
}

Status EventRegistry::Register(std::string name, EventType type, PageEmit page) {
    if (name.empty()) return Fail("事件名不能为空");
    if (name.find(':') != std::string::npos) {
        return Fail(fmt::format("事件名 \"{}\" 含有冒号，与窗口外壳自己的事件冲突", name));
    }
    // Check calls decode without testing it, so an entry must not be stored with an empty one.
    if (!type.decode) type = EventType::Any();
    // The duplicate scan and the append share one exclusive lock; otherwise two threads could both
    // add the same name.
    std::unique_lock lock(mu_);
    for (const auto& e : entries_) {
        if (e.name == name) return Fail(fmt::format("事件 \"{}\" 重复登记", name));
    }
    entries_.push_back({std::move(name), std::move(type), page});
    return Ok();
}

bool EventRegistry::Has(std::string_view name) const { return Find(name).has_value(); }

std::optional<EventRegistry::Entry> EventRegistry::Find(std::string_view name) const {
    std::shared_lock lock(mu_);
    for (const auto& e : entries_) {
        if (e.name == name) return e;
    }
    return std::nullopt;
}

std::vector<std::string> EventRegistry::PageEmittable() const {
    std::shared_lock lock(mu_);
    std::vector<std::string> out;
    for (const auto& e : entries_) {
        if (e.page == PageEmit::Yes) out.push_back(e.name);
    }
    return out;
}

std::vector<EventRegistry::Entry> EventRegistry::Entries() const {
    std::shared_lock lock(mu_);
    return entries_;
}

Status EventRegistry::Check(std::string_view name, nlohmann::json& data) const {
    auto entry = Find(name);
    if (!entry) return Ok();
    // Decoding works on a copy: a refused payload stays as it was, and the message reports its
    // original type.
    nlohmann::json copy = data;
    if (!entry->type.decode(copy)) {
        return Fail(fmt::format("事件 \"{}\" 的数据类型不符：收到 {}，登记的是 {}", name,
                                data.type_name(), entry->type.name));
    }
    data = std::move(copy);
    return Ok();
}

}  // namespace tellam::platform::shell
