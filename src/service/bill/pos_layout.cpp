/*
 * Turns the stored layout text into a known layout, then settles which one the till shows by
 * looking that layout up in the list on offer.
 */
#include "service/bill/pos_layout.h"

#include <algorithm>

#include "base/text.h"
#include "infra/config/keys.h"
#include "model/enums.h"

namespace tellam::service {

NormalizedPosLayout normalizePosLayout(std::string_view text) {
    const std::string raw = base::AsciiLower(base::TrimSpace(text));
    const model::PosLayout standard(model::PosLayout::kStandard);
    if (raw.empty()) return {standard, false};
    if (auto known = model::PosLayout::Parse(raw)) return {*known, false};
    return {standard, true};
}

PosLayouts resolvePosLayouts(const infra::config::Config& cfg) {
    auto [configured, unrecognised] = normalizePosLayout(cfg.Get(infra::config::keys::PosLayout));
    PosLayouts out;
    out.Available = {model::PosLayout(model::PosLayout::kStandard)};
    // The check goes by the list, so a layout added to Available can become effective without a
    // change here.
    const bool offered = std::find(out.Available.begin(), out.Available.end(), configured) != out.Available.end();
    out.Effective = offered ? configured : model::PosLayout(model::PosLayout::kStandard);
    // Moved only now, because the choice above still reads it.
    out.Configured = std::move(configured);
    out.Unrecognised = unrecognised;
    return out;
}

}  // namespace tellam::service
