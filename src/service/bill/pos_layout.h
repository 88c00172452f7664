#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "infra/config/config.h"
#include "model/enums.h"

// The till's page layouts: which one `pos.layout` asks for and which one the
// till shows. The settings screen and the till windows read them through
// this one rule.
namespace tellam::service {

struct PosLayouts {
    model::PosLayout Configured;  // `pos.layout` as understood ("standard" when unknown)
    model::PosLayout Effective;   // the configured one when available, else "standard"
    std::vector<model::PosLayout> Available;
    bool Unrecognised = false;  // the stored text was neither empty nor a known layout
};

struct NormalizedPosLayout {
    model::PosLayout Layout;
    bool Unrecognised = false;
};

// Trimmed and lower-cased; empty is "standard", a text that is no layout is
// "standard" and flagged.
NormalizedPosLayout normalizePosLayout(std::string_view text);

// Only the standard page is built, so a configured "classic" is reported as
// configured but never becomes the effective layout.
PosLayouts resolvePosLayouts(const infra::config::Config& cfg);

}  // namespace tellam::service
