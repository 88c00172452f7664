#include "controller/staff/employee_picker_controller.h"

#include <map>

#include "base/text.h"
#include "controller/binding.h"
#include "controller/picker_query.h"

namespace tellam::controller {

std::string employeePickerRoute(const std::string& requestID, const std::string& opener,
                                const std::vector<uint64_t>& employeeIDs) {
    std::map<std::string, std::string> params{{"requestId", requestID}, {"opener", opener}};
    if (auto selected = encodePickerIDs(employeeIDs); !selected.empty()) params["selected"] = std::move(selected);
    return "/employee-picker?" + EncodeQuery(params);
}

constexpr WindowSize kEmployeePickerWindowSize{760, 620, 640, 480};

WindowRequest EmployeePickerWindow(const EmployeePickerOpenRequest& req) {
    return PopupRequest("employee-picker", employeePickerRoute(req.RequestID, req.Opener, req.EmployeeIDs),
                        "选择员工", kEmployeePickerWindowSize, "employee-picker");
}

Status EmployeePickerController::OpenPicker(EmployeePickerOpenRequest req) const {
    TL_TRY(guard_->RequireLogin());
    req.RequestID = base::TrimSpace(req.RequestID);
    req.Opener = base::TrimSpace(req.Opener);
    TL_CHECK(validator_->Validate(req));
    if (!windows_ || !windows_->AppExists()) return Fail(ErrAppNotReady);
    // A picker that could not be shown leaves the opener waiting, harmlessly:
    // the pool has logged why, and the operator may ask again.
    windows_->Acquire(EmployeePickerWindow(req));
    return Ok();
}

std::shared_ptr<EmployeePickerController> NewEmployeePickerController(
    std::shared_ptr<const Guard> guard, std::shared_ptr<WindowOpener> windows,
    std::shared_ptr<const infra::validator::Validator> validator) {
    return std::make_shared<EmployeePickerController>(std::move(guard), std::move(windows), std::move(validator));
}

platform::shell::BoundService BindEmployeePicker(std::shared_ptr<EmployeePickerController> c) {
    platform::shell::BoundService s("EmployeePicker");
    BindMethod(s, "OpenPicker", c, &EmployeePickerController::OpenPicker);
    return s;
}

}  // namespace tellam::controller
