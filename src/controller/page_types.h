#pragma once

#include <string>

namespace tellam::controller {

// The TypeScript module of every answer and request the bound services of
// this build exchange with the pages, with the enumerations they carry. The
// build writes it for the pages (tools/page_types_gen.cpp) before it
// type-checks them.
std::string PageTypes();

}  // namespace tellam::controller
