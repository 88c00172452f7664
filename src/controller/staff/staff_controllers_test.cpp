/*
 * Tests the level, employee and picker controllers together, on an SQLite database and a fake
 * window pool. Levels and employees share one level repository, so a level made through one
 * controller can be used through the other. The tests follow a call through login, role, field
 * rules and service, and check which of them answers when several would refuse.
 */
#include <gtest/gtest.h>

#include "controller/staff/employee_controller.h"
#include "base/clock.h"
#include "controller/staff/employee_level_controller.h"
#include "controller/staff/employee_picker_controller.h"
#include "repository/staff/employee_level_repository.h"
#include "repository/staff/employee_repository.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using base::FieldError;
using infra::session::ErrNotLoggedIn;
using testing::FieldErrors;

// Sets three fields and leaves the others at their defaults.
service::EmployeeListRequest ListRequest(int64_t page, int64_t size, uint64_t level = 0) {
    service::EmployeeListRequest r;
    r.Page = page;
    r.PageSize = size;
    r.LevelID = level;
    return r;
}

class StaffControllersTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!s_.Open(testing::Engine::SQLite)) FAIL();
        auto levelRepo = repository::NewEmployeeLevelRepository(s_.tdb.db, base::SystemClock());
        auto employeeRepo = repository::NewEmployeeRepository(s_.tdb.db, base::SystemClock());
        // Both services get the same levelRepo: employees are tied to levels, and deleting a level
        // depends on its employees.
        levels_ = NewEmployeeLevelController(service::NewEmployeeLevelService(levelRepo), s_.guard, s_.validator);
        employees_ = NewEmployeeController(service::NewEmployeeService(employeeRepo, levelRepo), s_.guard,
                                           s_.validator);
        picker_ = NewEmployeePickerController(s_.guard, windows_, s_.validator);
        s_.LogIn(1);
    }

    uint64_t LevelID(const std::string& name) {
        // The list is kept in a variable because value() belongs to a temporary result, which
        // would be gone while the loop still ran over it.
        const auto list = levels_->List().value();
        for (const auto& l : list)
            if (l.Name == name) return l.ID;
        // ASSERT macros need a function that returns void, so the failure is recorded and 0 goes
        // back, an id that the rules refuse.
        ADD_FAILURE() << "no level " << name;
        return 0;
    }

    std::vector<service::EmployeeResponse> Employees(service::EmployeeListRequest req = {}) { return employees_->List(req).value().List; }

    testing::ControllerStack s_;
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    std::shared_ptr<EmployeeLevelController> levels_;
    std::shared_ptr<EmployeeController> employees_;
    std::shared_ptr<EmployeePickerController> picker_;
};

TEST_F(StaffControllersTest, AFreshShopHasOneDefaultLevelThatCannotBeDeleted) {
    auto list = levels_->List().value();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, "普通员工");
    EXPECT_TRUE(list[0].IsDefault);
    EXPECT_EQ(levels_->Delete(list[0].ID).error().Text(), "默认职级不可删除，可先改名或保留");
    EXPECT_EQ(levels_->Delete(0).error().Text(), "职级 ID 不能为空");

    // A level of its own is needed here, since the default one is refused for another reason.
    ASSERT_TRUE(levels_->Create({"技师", "手艺人"}));
    const uint64_t tech = LevelID("技师");
    for (const char* name : {"甲", "乙", "丙"}) ASSERT_TRUE(employees_->Create({name, tech, "", model::EmployeeStatus(""), ""}));
    auto refused = levels_->Delete(tech);
    ASSERT_FALSE(refused);
    // The text ends in the number of employees, three here, yet the error still matches the plain
    // one by Is. Callers can test for the kind without reading the text.
    EXPECT_TRUE(refused.error().Text().ends_with("（3 名）")) << refused.error().Text();
    EXPECT_TRUE(refused.error().Is(service::ErrEmployeeLevelHasEmployees));
    EXPECT_FALSE(levels_->List().value()[1].IsDefault);
}

TEST_F(StaffControllersTest, EveryMethodNeedsALoginAndEveryWriteAManager) {
    // Written while account 1, a manager, is logged in. The ids fetched next are real ones, so the
    // cashier's refusals below cannot come from a missing record.
    ASSERT_TRUE(employees_->Create({"张三", 0, "", model::EmployeeStatus(""), ""}));
    const uint64_t id = Employees()[0].ID;
    const uint64_t level = LevelID("普通员工");
    s_.LogIn(s_.AddAccount("cashier1", "cashier"));
    EXPECT_EQ(Employees(ListRequest(1, 0, level)).size(), 1u)
        << "the picker and the sale pages read the lists";
    EXPECT_TRUE(levels_->List());
    // The calls run while this vector is built, all under the cashier's login; the loop after it
    // just reads the results. A call added after the session is cleared would meet a different
    // error.
    const std::vector<std::pair<const char*, Status>> writes{
        {"EmployeeLevel.Create", levels_->Create({"店长", ""})},
        {"EmployeeLevel.Update", levels_->Update({{"改名", ""}, level})},
        {"EmployeeLevel.Delete", levels_->Delete(level)},
        {"Employee.Create", employees_->Create({"李四", 0, "", model::EmployeeStatus(""), ""})},
        {"Employee.Update", employees_->Update({{"改名", 0, "", model::EmployeeStatus(""), ""}, id})},
        {"Employee.UpdateStatus", employees_->UpdateStatus({id, model::EmployeeStatus("inactive")})},
        {"Employee.Delete", employees_->Delete(id)},
    };
    for (const auto& [name, st] : writes) {
        ASSERT_FALSE(st) << name;
        EXPECT_TRUE(st.error().Is(ErrManagerOnly)) << name;
    }
    ASSERT_TRUE(s_.session->Clear());
    EXPECT_TRUE(levels_->List().error().Is(ErrNotLoggedIn));
    EXPECT_TRUE(employees_->List({}).error().Is(ErrNotLoggedIn));
    EXPECT_TRUE(employees_->Delete(0).error().Is(ErrNotLoggedIn)) << "the login comes before the id";
}

TEST_F(StaffControllersTest, RequestsAreRefusedOnTheirFields) {
    struct Case {
        const char* name;
        Status st;
        std::vector<FieldError> errors;
    };
    // Account 1 is a manager, so what fails here are the field rules. The limits are tested one
    // step beyond: 21 letters for a name of at most 20, and a page size of 101 for at most 100. In
    // that last case page 0 has already become 1, so the size is the one field reported.
    const std::vector<Case> cases{
        {"level name too long", levels_->Create({std::string(21, 'x'), ""}),
         {{"name", "职级名称长度不能超过20个字符"}}},
        {"level without id", levels_->Update({{"技师", ""}, 0}), {{"id", "职级为必填字段"}}},
        {"employee phone", employees_->Create({"张三", 0, "1380000", model::EmployeeStatus(""), ""}), {{"phone", "手机号格式不正确（必须为11位数字且以1开头）"}}},
        {"employee status", employees_->Create({"张三", 0, "", model::EmployeeStatus("left"), ""}),
         {{"status", "状态必须是[active inactive]中的一个"}}},
        {"status required", employees_->UpdateStatus({1, model::EmployeeStatus("")}), {{"status", "状态为必填字段"}}},
        {"page size", Status(Fail(employees_->List(ListRequest(0, 101)).error())), {{"pageSize", "每页条数必须小于或等于100"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldErrors(c.st), c.errors) << c.name;
    // Three blanks are neither empty nor too long for the validator, which does not trim them.
    EXPECT_EQ(levels_->Create({"   ", ""}).error().Text(), "职级名称不能为空")
        << "blanks pass the rule and fail the service";
    EXPECT_EQ(employees_->Delete(0).error().Text(), "员工 ID 不能为空");
}

TEST_F(StaffControllersTest, ListsPageFromOne) {
    for (const char* name : {"甲", "乙", "丙"}) ASSERT_TRUE(employees_->Create({name, 0, "", model::EmployeeStatus(""), ""}));
    // Page 0 with size 2 is read as page 1. Total counts all three employees, while the list holds
    // the two of this page.
    auto page = employees_->List(ListRequest(0, 2)).value();
    EXPECT_EQ(page.Total, 3);
    ASSERT_EQ(page.List.size(), 2u);
    EXPECT_EQ(page.List[0].Name, "甲");
    // Level id 0 in the request put the employee on the default level, and the empty status became
    // active.
    EXPECT_EQ(page.List[0].LevelName, "普通员工");
    EXPECT_EQ(page.List[0].Status, "active");
}

TEST(EmployeePickerRoute, KeysInOrderAndSelectedOnlyWhenAnyIDIsLeft) {
    // The second 5 is dropped and the order of first appearance stays, so the ids are not sorted.
    EXPECT_EQ(EmployeePickerRoute("abc123", "pos", {5, 3, 5}), "/employee-picker?opener=pos&requestId=abc123&selected=5%2C3");
    EXPECT_EQ(EmployeePickerRoute("abc123", "pos", {}), "/employee-picker?opener=pos&requestId=abc123");
    // The ampersand is escaped as %26, or it would end the opener and start a new key. A blank
    // becomes a plus sign.
    EXPECT_EQ(EmployeePickerRoute("r1", "收银 台&1", {}), "/employee-picker?opener=%E6%94%B6%E9%93%B6+%E5%8F%B0%261&requestId=r1");
}

TEST_F(StaffControllersTest, ThePickerOpensItsOneWindowForAnyLogin) {
    s_.LogIn(s_.AddAccount("cashier1", "cashier"));
    // The blanks around both texts are trimmed before the rules run; otherwise the request id
    // would fail as not being letters and digits.
    ASSERT_TRUE(picker_->OpenPicker({" abc123 ", " pos ", {5, 3, 5}}));
    ASSERT_EQ(windows_->requests.size(), 1u);
    WindowRequest want = PopupRequest("employee-picker", "/employee-picker?opener=pos&requestId=abc123&selected=5%2C3",
                                      "选择员工", {760, 620, 640, 480}, "employee-picker");
    EXPECT_EQ(testing::Fields(windows_->requests[0]), testing::Fields(want));
    // From here the fake pool fails to open windows, but it still records the request.
    windows_->opens = false;
    EXPECT_TRUE(picker_->OpenPicker({"abc2", "pos", {}})) << "what the pool made of it is not reported";

    struct Case {
        const char* name;
        EmployeePickerOpenRequest req;
        std::vector<FieldError> errors;
    };
    // The two blanks of the opener are trimmed to nothing and count as missing, unlike the blanks
    // of a level name above. An error in a list names its position from zero: in 4, 0 the bad id
    // is at index 1.
    const std::vector<Case> cases{
        {"hyphen in the request id", {"abc-1", "pos", {}}, {{"requestId", "选择请求标识只能包含字母和数字"}}},
        {"blank inside the request id", {"abc 1", "pos", {}}, {{"requestId", "选择请求标识只能包含字母和数字"}}},
        {"blank opener", {"abc1", "  ", {}}, {{"opener", "调用方窗口为必填字段"}}},
        {"employee id 0", {"abc1", "pos", {4, 0}}, {{"employeeIds[1]", "已选员工[1]最小只能为1"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldErrors(picker_->OpenPicker(c.req)), c.errors) << c.name;
    // These are the two accepted requests from above; none of the four refused ones reached the
    // pool.
    EXPECT_EQ(windows_->requests.size(), 2u);

    windows_->ready = false;
    EXPECT_EQ(picker_->OpenPicker({"abc1", "pos", {}}).error().Text(), "应用尚未就绪");
    // The pool is still not ready here, so the login error shows that the account is checked
    // before the pool.
    ASSERT_TRUE(s_.session->Clear());
    EXPECT_TRUE(picker_->OpenPicker({"abc1", "pos", {}}).error().Is(ErrNotLoggedIn));
}

}  // namespace
}  // namespace tellam::controller
