#pragma once

#include <memory>

#include "platform/sql/db.h"

namespace tellam::repository {

// The queries over `employees`. The bill, recharge and count-card services
// hold one and pass it on to the attribution of a trade's employees.
class EmployeeRepository {
public:
    explicit EmployeeRepository(std::shared_ptr<platform::sql::DB> db) : db_(std::move(db)) {}

private:
    std::shared_ptr<platform::sql::DB> db_;
};

std::shared_ptr<EmployeeRepository> NewEmployeeRepository(std::shared_ptr<platform::sql::DB> db);

}  // namespace tellam::repository
