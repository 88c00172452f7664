/*
 * Cuts the extension off a path by text search alone, without touching the file system.
 */
#include "pagewell/extension.h"

#include <cctype>

namespace tellam::pagewell {

std::string lowerExt(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.find_last_of('.');
    // A dot in a folder name does not count: "/x/docs.old/report" gives an empty text.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace tellam::pagewell
