#pragma once

#include <string>
#include <string_view>

namespace tellam::controller {

// `text` without the white space at both ends: ASCII blanks and controls
// \t \n \v \f \r, and the Unicode spaces a pasted text brings along (no-break,
// ideographic and the other White_Space characters).
std::string TrimSpace(std::string_view text);

}  // namespace tellam::controller
