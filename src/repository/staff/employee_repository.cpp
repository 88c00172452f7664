#include "repository/staff/employee_repository.h"

namespace tellam::repository {

std::shared_ptr<EmployeeRepository> NewEmployeeRepository(std::shared_ptr<platform::sql::DB> db) {
    return std::make_shared<EmployeeRepository>(std::move(db));
}

}  // namespace tellam::repository
