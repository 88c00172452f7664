#include "host/events.h"

namespace tellam::host {

const EventDef* FindEvent(std::string_view name) {
    // Sixty entries: a linear scan is as fast as any index and needs no set-up.
    for (const EventDef& e : kEvents) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

}  // namespace tellam::host
