#include "service/bill/pos_layout.h"

#include <algorithm>

#include "base/text.h"
#include "infra/config/keys.h"
#include "model/enums.h"

namespace tellam::service {

NormalizedPosLayout normalizePosLayout(std::string_view text) {
    const std::string raw = base::AsciiLower(base::TrimSpace(text));
    if (raw.empty()) return {std::string(model::PosLayout::kStandard), false};
    const auto& known = model::PosLayout::kValues;
    if (std::find(known.begin(), known.end(), raw) != known.end()) return {raw, false};
    return {std::string(model::PosLayout::kStandard), true};
}

PosLayouts resolvePosLayouts(const infra::config::Config& cfg) {
    auto [configured, unrecognised] = normalizePosLayout(cfg.Get(infra::config::keys::PosLayout));
    PosLayouts out;
    out.Available = {std::string(model::PosLayout::kStandard)};
    const bool offered = std::find(out.Available.begin(), out.Available.end(), configured) != out.Available.end();
    out.Effective = offered ? configured : std::string(model::PosLayout::kStandard);
    out.Configured = std::move(configured);
    out.Unrecognised = unrecognised;
    return out;
}

}  // namespace tellam::service
