#pragma once

#include <string>
#include <string_view>

namespace tellam::base {

// `text` in double quotes, so that a value shown inside a message can be told
// from the words around it and stays on one line: `"` and `\` get a
// backslash; \a \b \f \n \r \t \v are written so; any other control byte and
// any byte that is not valid UTF-8 is written \xNN (two lower-case hex
// digits); a C1 control character is written \u00NN; every other character,
// Chinese included, is kept as it is.
std::string Quote(std::string_view text);

}  // namespace tellam::base
