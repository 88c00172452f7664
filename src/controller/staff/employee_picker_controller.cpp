/*
 * Turns a request for the employee picker into a window request and hands it to the window opener.
 * The ids chosen so far travel in the route's query, so the picker page can start from them.
 */
#include "controller/staff/employee_picker_controller.h"

#include <map>

#include "controller/binding.h"
#include "controller/picker_query.h"
#include "controller/picker_window.h"

namespace tellam::controller {

std::string EmployeePickerRoute(const std::string& requestID, const std::string& opener,
                                const std::vector<uint64_t>& employeeIDs) {
    std::map<std::string, std::string> params{{"requestId", requestID}, {"opener", opener}};
    // Repeated ids are dropped: 5, 3, 5 becomes 5,3, written as 5%2C3 in the route. With no ids
    // the key is left out rather than sent empty.
    if (auto selected = encodePickerIDs(employeeIDs); !selected.empty()) params["selected"] = std::move(selected);
    return "/employee-picker?" + EncodeQuery(params);
}

constexpr WindowSize kEmployeePickerWindowSize{760, 620, 640, 480};

WindowRequest EmployeePickerWindow(const EmployeePickerOpenRequest& req) {
    return PopupRequest("employee-picker", EmployeePickerRoute(req.RequestID, req.Opener, req.EmployeeIDs),
                        "选择员工", kEmployeePickerWindowSize, "employee-picker");
}

Status EmployeePickerController::OpenPicker(EmployeePickerOpenRequest req) const {
    // The window builder is passed as a function, so the route can be made from the request after
    // it has been trimmed and checked. Guard and validator are dereferenced here and must not be
    // null.
    return OpenPickerWindow(*guard_, windows_.get(), *validator_, std::move(req), EmployeePickerWindow);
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
