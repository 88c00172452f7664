#include "service/settings/settings_appliers.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"

namespace tellam::service {

using base::TrimSpace;

PosLayouts StandardPosLayoutResolver::Resolve(const infra::config::Config& cfg) const {
    std::string raw(TrimSpace(cfg.Get(infra::config::keys::PosLayout)));
    std::transform(raw.begin(), raw.end(), raw.begin(), [](unsigned char c) { return std::tolower(c); });

    PosLayouts out;
    out.Available = {std::string(kPosLayoutStandard)};
    const bool known = raw == kPosLayoutStandard || raw == kPosLayoutClassic;
    out.Unrecognised = !raw.empty() && !known;
    out.Configured = known ? raw : std::string(kPosLayoutStandard);
    out.Effective = std::find(out.Available.begin(), out.Available.end(), out.Configured) != out.Available.end()
                        ? out.Configured
                        : std::string(kPosLayoutStandard);
    return out;
}

}  // namespace tellam::service
