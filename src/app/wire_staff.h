/*
 * Declares the area that holds the staff repositories, services and controllers in Lazy slots and
 * offers four of them as bound services. The repository accessors are public because other areas
 * build on them too. Nothing is created by constructing the area; the work starts with the first
 * call of an accessor.
 */
#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
// Named only, not included: the declarations below need no more than the names, and the .cpp file
// brings the full definitions.
class CommissionPresetController;
class EmployeeController;
class EmployeeLevelController;
class EmployeePickerController;
}
namespace tellam::repository {
class CommissionPresetRepository;
class EmployeeLevelRepository;
class EmployeeRepository;
}
namespace tellam::service {
class CommissionPresetService;
class EmployeeLevelService;
class EmployeeService;
}

namespace tellam::app {

// Employees, their levels and the employee picker window. The sale services
// hold the same employee repository for the attribution of their trades.
class StaffArea final : public AreaBase {
public:
    // Stores the reference and asks the container for nothing, so the order in which areas are
    // constructed does not matter to this one.
    explicit StaffArea(Container& c) : c_(c) {}

    // Marked nodiscard so that the compiler warns when a caller drops the Result and with it a
    // possible error.
    [[nodiscard]] Result<std::shared_ptr<repository::EmployeeLevelRepository>> EmployeeLevelRepository();
    [[nodiscard]] Result<std::shared_ptr<repository::EmployeeRepository>> EmployeeRepository();
    [[nodiscard]] Result<std::shared_ptr<service::EmployeeLevelService>> EmployeeLevelService();
    [[nodiscard]] Result<std::shared_ptr<service::EmployeeService>> EmployeeService();
    [[nodiscard]] Result<std::shared_ptr<controller::EmployeeLevelController>> EmployeeLevelController();
    [[nodiscard]] Result<std::shared_ptr<controller::EmployeeController>> EmployeeController();
    [[nodiscard]] Result<std::shared_ptr<controller::EmployeePickerController>> EmployeePickerController();
    // Another three-step chain, repository to service to controller, with its slots kept together
    // at the end of the fields.
    [[nodiscard]] Result<std::shared_ptr<repository::CommissionPresetRepository>> CommissionPresetRepository();
    [[nodiscard]] Result<std::shared_ptr<service::CommissionPresetService>> CommissionPresetService();
    [[nodiscard]] Result<std::shared_ptr<controller::CommissionPresetController>> CommissionPresetController();

    // Bound services "EmployeeLevel", "Employee" and "EmployeePicker".
    controller::ServiceProvider EmployeeLevelProvider();
    controller::ServiceProvider EmployeeProvider();
    controller::ServiceProvider EmployeePickerProvider();
    // Bound service "CommissionPreset".
    controller::ServiceProvider CommissionPresetProvider();

private:
    // Not owned; the container has to live longer than the area.
    Container& c_;
    // Repositories stand before the services and controllers built on them, so destruction, which
    // runs backwards, reaches the dependents' slots first.
    Lazy<repository::EmployeeLevelRepository> levelRepo_;
    Lazy<repository::EmployeeRepository> employeeRepo_;
    Lazy<service::EmployeeLevelService> levels_;
    Lazy<service::EmployeeService> employees_;
    Lazy<controller::EmployeeLevelController> levelController_;
    Lazy<controller::EmployeeController> employeeController_;
    Lazy<controller::EmployeePickerController> picker_;
    Lazy<repository::CommissionPresetRepository> presetRepo_;
    Lazy<service::CommissionPresetService> presets_;
    Lazy<controller::CommissionPresetController> presetController_;
};

}  // namespace tellam::app
