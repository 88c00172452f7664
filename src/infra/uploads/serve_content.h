#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/http/http.h"

namespace tellam::infra::uploads {

// Answers a GET or HEAD request with the content of the open regular file
// `fd` (not closed here): the content type from the name's extension or the
// first bytes, "Last-Modified", 304/412 for conditional requests, single byte
// ranges (206, or 416 when unsatisfiable; several ranges get the whole file)
// and no body for HEAD.
void ServeContent(const platform::http::Request& req, platform::http::Response& resp, std::string_view name,
                  std::chrono::system_clock::time_point modified, int64_t size, int fd);

// The "404 page not found" answer.
void NotFound(platform::http::Response& resp);

// IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHTTPDate(std::chrono::system_clock::time_point t);

}  // namespace tellam::infra::uploads
