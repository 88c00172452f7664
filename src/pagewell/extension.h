#pragma once

#include <string>

namespace tellam::pagewell {

// The extension of a path, lower-cased, with its dot: the text from the last
// "." that comes after the last "/" or "\"; empty when there is none.
std::string lowerExt(const std::string& path);

}  // namespace tellam::pagewell
