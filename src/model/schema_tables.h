#pragma once

#include <vector>

#include "platform/sql/schema.h"

namespace tellam::model {

// The tables of every record, in the order the schema creates them.
const std::vector<const platform::sql::Table*>& SchemaTables();

}  // namespace tellam::model
