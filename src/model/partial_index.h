#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "platform/sql/db.h"

namespace tellam::model {

// A unique rule over some rows of a table only. SQLite has partial indexes;
// on MySQL the rule is a unique key over a stored generated column that holds
// the value for the covered rows and NULL for the others.
struct PartialIndex {
    std::string name;
    std::string table;
    std::string column;
    std::string condition;         // the rows covered, as SQL
    std::string generatedColumn;  // MySQL
    std::string generatedValue;   // MySQL
};

// The partial unique indexes of the schema, in creation order.
const std::vector<PartialIndex>& PartialIndexes();

// Creates the index (or on MySQL its generated column and key) unless it is
// there. Rows that already break the rule fail the creation with a message
// naming them; nothing is repaired on a guess.
[[nodiscard]] Status createPartialIndex(platform::sql::Executor& db, const PartialIndex& index);

}  // namespace tellam::model
