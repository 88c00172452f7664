/*
 * Wires three staff chains that can be built independently: employee levels and employees, which
 * share the level repository, the employee picker, and the commission presets. A controller's
 * builder asks for its service first, the service asks for its repositories, and these ask for the
 * database. The guard, the validator, the windows and the database come from other areas. An error
 * at the bottom travels up through each Result to whoever asked for the controller.
 */
#include "app/wire_staff.h"

#include "app/wire_admin.h"
#include "app/wire_core.h"
#include "app/wire_window.h"
#include "base/clock.h"
#include "controller/staff/commission_preset_controller.h"
#include "controller/staff/employee_controller.h"
#include "controller/staff/employee_level_controller.h"
#include "controller/staff/employee_picker_controller.h"
#include "repository/staff/commission_preset_repository.h"
#include "repository/staff/employee_level_repository.h"
#include "repository/staff/employee_repository.h"
#include "service/staff/commission_preset_service.h"
#include "service/staff/employee_level_service.h"
#include "service/staff/employee_service.h"

namespace tellam::app {

// Used by two services: the level service, which needs nothing else, and the employee service,
// which reads levels beside employees.
Result<std::shared_ptr<repository::EmployeeLevelRepository>> StaffArea::EmployeeLevelRepository() {
    return levelRepo_.Get(c_.TraceLog(), "EmployeeLevelRepository",
                          [this]() -> Result<std::shared_ptr<repository::EmployeeLevelRepository>> {
                              // Only the database argument can fail, so the order in which the
                              // compiler evaluates the two arguments makes no difference to the
                              // outcome.
                              return repository::NewEmployeeLevelRepository(TL_TRY(c_.Area<CoreArea>().Database()),
                                                                            c_.Clock());
                          });
}

// Also asked for from outside this area, by the commission statistics and the recharge service; a
// change to how it is built reaches them too.
Result<std::shared_ptr<repository::EmployeeRepository>> StaffArea::EmployeeRepository() {
    return employeeRepo_.Get(c_.TraceLog(), "EmployeeRepository",
                             [this]() -> Result<std::shared_ptr<repository::EmployeeRepository>> {
                                 return repository::NewEmployeeRepository(TL_TRY(c_.Area<CoreArea>().Database()),
                                                                          c_.Clock());
                             });
}

// Does not touch the employee repository, so levels can be served even when employees cannot.
Result<std::shared_ptr<service::EmployeeLevelService>> StaffArea::EmployeeLevelService() {
    return levels_.Get(c_.TraceLog(), "EmployeeLevelService",
                       [this]() -> Result<std::shared_ptr<service::EmployeeLevelService>> {
                           return service::NewEmployeeLevelService(TL_TRY(EmployeeLevelRepository()));
                       });
}

// Needs both repositories. If the employee repository fails, the level repository is not asked for
// by this builder.
Result<std::shared_ptr<service::EmployeeService>> StaffArea::EmployeeService() {
    return employees_.Get(c_.TraceLog(), "EmployeeService",
                          [this]() -> Result<std::shared_ptr<service::EmployeeService>> {
                              // One after the other, so the build order is the same on every compiler.
                              auto employees = TL_TRY(EmployeeRepository());
                              // Goes through the accessor rather than making a second repository,
                              // so levels are read from the same slot the level service uses.
                              auto levels = TL_TRY(EmployeeLevelRepository());
                              return service::NewEmployeeService(employees, levels);
                          });
}

Result<std::shared_ptr<controller::EmployeeLevelController>> StaffArea::EmployeeLevelController() {
    return levelController_.Get(c_.TraceLog(), "EmployeeLevel",
                                [this]() -> Result<std::shared_ptr<controller::EmployeeLevelController>> {
                                    // Service first, then guard, then validator: the order decides
                                    // which error is reported when more than one of them would
                                    // fail.
                                    auto levels = TL_TRY(EmployeeLevelService());
                                    auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                                    auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
                                    return controller::NewEmployeeLevelController(levels, guard, validator);
                                });
}

// Example of a first request: EmployeeController asks EmployeeService, which asks the employee
// repository and with it the database, then the level repository; after that the guard and the
// validator are fetched, and only then is the controller made.
Result<std::shared_ptr<controller::EmployeeController>> StaffArea::EmployeeController() {
    return employeeController_.Get(c_.TraceLog(), "Employee",
                                   [this]() -> Result<std::shared_ptr<controller::EmployeeController>> {
                                       auto employees = TL_TRY(EmployeeService());
                                       auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                                       auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
                                       return controller::NewEmployeeController(employees, guard, validator);
                                   });
}

// The one controller here without a service or repository of its own. It is made from the guard,
// the windows and the validator, so building it asks this area for nothing else.
Result<std::shared_ptr<controller::EmployeePickerController>> StaffArea::EmployeePickerController() {
    return picker_.Get(c_.TraceLog(), "EmployeePicker",
                       [this]() -> Result<std::shared_ptr<controller::EmployeePickerController>> {
                           auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                           // The window service is needed only by the picker; the other three
                           // staff controllers are built without it.
                           auto windows = TL_TRY(c_.Area<WindowArea>().Windows());
                           auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
                           // The windows stand between guard and validator in this call, unlike
                           // the sibling controllers, where the validator follows the guard
                           // directly.
                           return controller::NewEmployeePickerController(guard, windows, validator);
                       });
}

// Start of the preset chain, which shares no slot with the employee chains and meets them only in
// the database, the guard and the validator.
Result<std::shared_ptr<repository::CommissionPresetRepository>> StaffArea::CommissionPresetRepository() {
    return presetRepo_.Get(c_.TraceLog(), "CommissionPresetRepository",
                           [this]() -> Result<std::shared_ptr<repository::CommissionPresetRepository>> {
                               return repository::NewCommissionPresetRepository(
                                   TL_TRY(c_.Area<CoreArea>().Database()), c_.Clock());
                           });
}

Result<std::shared_ptr<service::CommissionPresetService>> StaffArea::CommissionPresetService() {
    return presets_.Get(c_.TraceLog(), "CommissionPresetService",
                        [this]() -> Result<std::shared_ptr<service::CommissionPresetService>> {
                            // Asking through the accessor keeps the repository's error intact: it
                            // leaves this builder as the service's own result.
                            return service::NewCommissionPresetService(TL_TRY(CommissionPresetRepository()));
                        });
}

Result<std::shared_ptr<controller::CommissionPresetController>> StaffArea::CommissionPresetController() {
    return presetController_.Get(c_.TraceLog(), "CommissionPreset",
                                 [this]() -> Result<std::shared_ptr<controller::CommissionPresetController>> {
                                     // A preset service that fails ends the build here, with
                                     // neither guard nor validator asked for.
                                     auto presets = TL_TRY(CommissionPresetService());
                                     auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                                     auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
                                     return controller::NewCommissionPresetController(presets, guard, validator);
                                 });
}

// Nothing is built by this call itself; the controller's accessor runs when the provider calls the
// lambda. The lambda keeps a pointer to this area, which therefore has to outlive the provider, as
// with the three below.
controller::ServiceProvider StaffArea::EmployeeLevelProvider() {
    return controller::ProvideService<controller::EmployeeLevelController>(
        "EmployeeLevel", [this] { return EmployeeLevelController(); }, controller::BindEmployeeLevel);
}

controller::ServiceProvider StaffArea::EmployeeProvider() {
    return controller::ProvideService<controller::EmployeeController>(
        "Employee", [this] { return EmployeeController(); }, controller::BindEmployee);
}

// The template argument, the accessor and the bind function must all speak of the same controller;
// when copying a provider, change the three together with the name.
controller::ServiceProvider StaffArea::EmployeePickerProvider() {
    return controller::ProvideService<controller::EmployeePickerController>(
        "EmployeePicker", [this] { return EmployeePickerController(); }, controller::BindEmployeePicker);
}

// The accessor returns a Result, so a failed build reaches the provider as an error and not as a
// null pointer.
controller::ServiceProvider StaffArea::CommissionPresetProvider() {
    return controller::ProvideService<controller::CommissionPresetController>(
        "CommissionPreset", [this] { return CommissionPresetController(); }, controller::BindCommissionPreset);
}

}  // namespace tellam::app
