/*
 * Looks up and registers a service's methods by exact name, with a linear scan that keeps names
 * unique.
 */
#include "platform/shell/bound_service.h"

namespace tellam::platform::shell {

const Method* BoundService::Find(std::string_view method) const {
    for (const auto& m : methods_) {
        if (m.name == method) return &m;
    }
    return nullptr;
}

// A repeated name replaces the earlier method in its place; a new one may reallocate the vector,
// which invalidates pointers from Find.
BoundService& BoundService::Add(Method m) {
    for (auto& existing : methods_) {
        if (existing.name == m.name) {
            existing = std::move(m);
            return *this;
        }
    }
    methods_.push_back(std::move(m));
    return *this;
}

}  // namespace tellam::platform::shell
