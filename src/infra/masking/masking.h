#pragma once

#include <string>
#include <string_view>

// Hides most of a member's contact data from accounts that may not see it.
// Both functions trim white space at the ends first and count characters
// (code points), never bytes, so Chinese text is masked by character.
namespace tellam::infra::masking {

// "13812345678" -> "138****5678"; fewer than 8 characters become as many "*".
std::string Phone(std::string_view phone);

// "wxid_abc" -> "w***c"; fewer than 3 characters become "***".
std::string Wechat(std::string_view wechat);

}  // namespace tellam::infra::masking
