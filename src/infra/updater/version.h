#pragma once

#include <optional>
#include <string>
#include <string_view>

// Version texts of the program and of the update feed.
namespace tellam::infra::updater {

// Whether an automatic check offers `version` to the operator: only a plain
// "x.y.z" (a leading "v"/"V", surrounding space and build metadata after "+"
// are tolerated) whose last number is even counts as a stable release.
bool ShouldAutoPrompt(std::string_view version);

// A feed version with one leading "v" or "V" dropped and space trimmed.
std::string NormalizeFeedVersion(std::string_view version);

// Semantic Versioning 2.0.0 precedence of two versions (without a leading
// "v"): negative, 0 or positive as `a` is older, equal or newer. nullopt when
// either is not a valid semantic version.
std::optional<int> CompareSemver(std::string_view a, std::string_view b);

}  // namespace tellam::infra::updater
