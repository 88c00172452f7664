#pragma once

#include <string>
#include <vector>

#include "platform/sql/value.h"

namespace tellam::repository {

// "?, ?, ?" for an IN list of `values`, each appended to `args` in order.
// The caller never passes an empty list: "IN ()" is no SQL.
template <class T>
std::string InMarks(const std::vector<T>& values, platform::sql::Args& args) {
    std::string marks;
    marks.reserve(values.size() * 3);
    for (const T& v : values) {
        marks += marks.empty() ? "?" : ", ?";
        args.emplace_back(v);
    }
    return marks;
}

}  // namespace tellam::repository
