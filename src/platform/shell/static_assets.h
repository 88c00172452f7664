#pragma once

#include <string_view>

#include "platform/http/http.h"
#include "platform/shell/embedded_files.h"

namespace tellam::platform::shell {

// A read-only file server over an embedded page bundle: GET and HEAD, "/"
// answers "/index.html", the content type follows the extension, anything
// else (a missing file, a path that climbs with "..", another method) gets a
// 404 with "404 page not found". The bundle must outlive the handler.
http::Handler NewStaticAssets(const EmbeddedBundle& bundle);

// The content type of a file name by its extension ("text/html; charset=utf-8"
// for ".html"); "application/octet-stream" when unknown.
std::string_view ContentTypeFor(std::string_view path);

// Decodes %XX escapes into `out`; false for a broken escape.
bool PercentDecode(std::string_view in, std::string& out);

}  // namespace tellam::platform::shell
