#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tellam::infra::connector {

// Where the agent skill lies among the program's files, and the folder name
// its archive unpacks to.
inline constexpr std::string_view kSkillRoot = "skill/tellam-member";
inline constexpr std::string_view kSkillFolder = "tellam-member/";
inline constexpr std::string_view kVersionPlaceholder = "{{VERSION}}";

// One file of the skill as the program carries it: its path among the
// program's files ("skill/tellam-member/SKILL.md") and its bytes.
struct SkillFile {
    std::string_view path;
    std::string_view data;
};

// The skill as a zip archive: one Deflate entry per file, named
// "tellam-member/" and the path below the skill's folder, in the order a
// depth-first walk by name visits them, each "{{VERSION}}" replaced by
// `version`. The entries carry no time (their DOS date and time are 0), so
// the same program always exports the same bytes. A file outside the
// skill's folder fails the whole archive with "技能文件路径异常：" and its path.
[[nodiscard]] Result<std::string> BuildSkillZip(std::span<const SkillFile> files, std::string_view version);

}  // namespace tellam::infra::connector
