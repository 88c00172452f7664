#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tellam::base {

// Decodes padded Base64 of the standard alphabet (A-Z a-z 0-9 + /). Only the
// canonical form is taken: the length a multiple of four, "=" only as one or
// two final padding characters, and no line breaks, blanks or other stray
// characters anywhere. nullopt for anything else.
std::optional<std::string> DecodeBase64Std(std::string_view text);

// Encodes `data` as Base64 of the URL alphabet (A-Z a-z 0-9 - _) without
// padding: what fits a cookie, a URL or a file name as it is.
std::string EncodeBase64Url(std::string_view data);

}  // namespace tellam::base
