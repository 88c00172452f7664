#pragma once

#include <cstdint>
#include <string>

namespace tellam::repository {

// The filter of the timed services' named lists, the tables and the billing
// templates.
struct TimedNamedQuery {
    int64_t Page = 0;      // from 1
    int64_t PageSize = 0;  // 0 or less: every matching row
    // Matched anywhere in the name, as typed: its "%" and "_" are wildcards.
    std::string Keyword;
};

}  // namespace tellam::repository
