/*
 * Resolves an alias to its column index by exact match, first match winning; an absent alias
 * becomes an error naming it.
 */
#include "repository/alias_rows.h"

#include <fmt/format.h>

namespace tellam::repository::detail {

Result<size_t> ColumnOf(const platform::sql::Rows& rows, std::string_view alias) {
    for (size_t i = 0; i < rows.columns.size(); ++i) {
        if (rows.columns[i] == alias) return i;
    }
    return Fail(Error::New(fmt::format("查询结果缺少列 {}", alias)));
}

}  // namespace tellam::repository::detail
