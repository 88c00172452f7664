/*
 * Builds the JSON form of an event from its three fields.
 */
#include "platform/shell/event.h"

namespace tellam::platform::shell {

nlohmann::json ToJson(const Event& e) {
    return {{"name", e.name}, {"data", e.data}, {"sender", e.sender}};
}

}  // namespace tellam::platform::shell
