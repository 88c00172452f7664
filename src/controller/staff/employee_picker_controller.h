#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "controller/guard.h"
#include "controller/staff/staff_records.h"
#include "controller/window/window_opener.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"

namespace tellam::controller {

// The picker window's route: "/employee-picker?" and the query of `opener`,
// `requestId` and, when any id is left, `selected`.
std::string EmployeePickerRoute(const std::string& requestID, const std::string& opener,
                                const std::vector<uint64_t>& employeeIDs);

// The window request that opens (or recalls) the one employee picker.
WindowRequest EmployeePickerWindow(const EmployeePickerOpenRequest& req);

// The bound service "EmployeePicker": any login opens the employee picker
// for its own window. The choice travels back through the picker events,
// which only the pages emit and hear.
class EmployeePickerController {
public:
    EmployeePickerController(std::shared_ptr<const Guard> guard, std::shared_ptr<WindowOpener> windows,
                             std::shared_ptr<const infra::validator::Validator> validator)
        : guard_(std::move(guard)), windows_(std::move(windows)), validator_(std::move(validator)) {}

    // Succeeds once the request went to the window pool, whatever the pool
    // made of it.
    [[nodiscard]] Status OpenPicker(EmployeePickerOpenRequest req) const;

private:
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<WindowOpener> windows_;
    std::shared_ptr<const infra::validator::Validator> validator_;
};

std::shared_ptr<EmployeePickerController> NewEmployeePickerController(
    std::shared_ptr<const Guard> guard, std::shared_ptr<WindowOpener> windows,
    std::shared_ptr<const infra::validator::Validator> validator);

platform::shell::BoundService BindEmployeePicker(std::shared_ptr<EmployeePickerController> c);

}  // namespace tellam::controller
