#pragma once

#include <string_view>

namespace tellam::service {

// `text` without the white space around it: ASCII blanks and line breaks,
// the no-break space and the full-width (ideographic) space that Chinese
// input methods type.
std::string_view TrimSpace(std::string_view text);

}  // namespace tellam::service
