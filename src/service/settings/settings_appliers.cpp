/*
 * Forwards layout resolution to resolvePosLayouts, adding no rule of its own.
 */
#include "service/settings/settings_appliers.h"

namespace tellam::service {

PosLayouts StandardPosLayoutResolver::Resolve(const infra::config::Config& cfg) const {
    return resolvePosLayouts(cfg);
}

}  // namespace tellam::service
