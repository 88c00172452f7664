#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/http/http.h"

namespace tellam::infra::mobileweb {

// One file of the phone page bundle: its bytes and its content type.
struct PageFile {
    std::string_view data;
    std::string_view contentType;
};

// The phone page bundle as the program carries it: a file by its name below
// the bundle ("index.html", "assets/app-3f2a.js"), nullopt when it has none.
// Empty when the program was built without the bundle.
using PageLookup = std::function<std::optional<PageFile>(std::string_view name)>;

// The page server: GET and HEAD only (anything else: the plain 404). A name
// the bundle lacks is a route of the single-page app and answers
// "index.html", never cached; "index.html" itself is never cached either,
// the content-hashed "assets/" files are cached for a year. A request that
// names "index.html" is sent to its folder. Without a bundle, or without
// its "index.html", the answer is the 503 placeholder page.
platform::http::Handler NewPageServer(PageLookup pages);

// The 503 page that says the program carries no phone pages.
void WritePlaceholder(platform::http::Response& resp);

}  // namespace tellam::infra::mobileweb
