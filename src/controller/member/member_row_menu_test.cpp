/*
 * Drives the registered menu the way a page would: find an item by its label, activate it with row
 * data, then look at what was opened and what was logged. Most openers only note their action and
 * id in opened_; the edit opener goes through the real controller and store to the fake windows,
 * and the timed service opener fails on purpose. The menu exists only once the app has started, so
 * SetUp waits for that before it fetches the menu.
 */
#include "controller/member/member_row_menu.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "controller/member/member_controller.h"
#include "platform/shell/testdata/test_support.h"
#include "repository/bill/bill_repository.h"
#include "repository/member/member_level_repository.h"
#include "repository/member/member_repository.h"
#include "testing/controller_stack.h"
#include "testing/log_records.h"
#include "testing/member_rows.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

namespace shell = platform::shell;

// The menu over openers that only record what they were asked for, except
// the edit window, which is the member bound service's own opener over a
// real store: a member deleted while the list still shows the row.
class MemberRowMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_.Open(testing::Engine::SQLite));
        auto levels = repository::NewMemberLevelRepository(s_.tdb.db, base::SystemClock());
        auto members = service::NewMemberService(repository::NewMemberRepository(s_.tdb.db, base::SystemClock()),
                                                 levels, repository::NewBillRepository(s_.tdb.db, base::SystemClock()),
                                                 base::SystemClock());
        ctl_ = NewMemberController(members, s_.guard, s_.validator, windows_, {});
        s_.LogIn(1);

        MemberRowOpeners o;
        o.recharge = Recorder("recharge");
        o.withdrawal = Recorder("withdrawal");
        // Bound with Present::No as the header asks, so the tests can check the flag on the window
        // request.
        o.edit = [this](uint64_t id) { return ctl_->ShowEditWindow(id, Present::No); };
        o.detail = Recorder("detail");
        o.checkout = Recorder("checkout");
        o.timesCardOpen = Recorder("times-card-open");
        // Fails for every id, which gives the failure test an error text that does not depend on
        // the store.
        o.timedServiceOpen = [](uint64_t) -> Status { return Fail(Error::New("计时服务功能尚未开放")); };
        // Copies the openers into the start callback. A failed ASSERT in there leaves only the
        // lambda, so SetUp checks again below that the menu was really registered.
        run_.emplace(shell::AppOptions{}, shell::headless::HeadlessOptions{}, [this, o](shell::App& app) {
            ASSERT_TRUE(RegisterMemberRowContextMenu(app, o, std::make_shared<infra::logger::Logger>(sink_)));
        });
        ASSERT_TRUE(run_->WaitStarted());
        menu_ = run_->app().ContextMenu("member-row-menu");
        ASSERT_TRUE(menu_);
    }

    // Makes an opener that succeeds for any id, so the ids used with it need no member in the
    // store.
    std::function<Status(uint64_t)> Recorder(std::string action) {
        return [this, action](uint64_t id) -> Status {
            std::lock_guard lock(mu_);
            opened_.emplace_back(action, id);
            return Ok();
        };
    }

    void Click(const std::string& label, nlohmann::json data) {
        auto item = menu_->FindText(label);
        ASSERT_TRUE(item) << label;
        // The row data travels under "contextMenuData". It is passed as JSON and not as a string
        // so that a test can also send a value of the wrong type.
        item->Activate({"members", {{"contextMenuData", std::move(data)}}});
    }

    // Returns a copy taken under the lock, so the caller can compare it without holding mu_.
    std::vector<std::pair<std::string, uint64_t>> Opened() {
        std::lock_guard lock(mu_);
        return opened_;
    }

    testing::ControllerStack s_;
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    std::shared_ptr<MemberController> ctl_;
    std::shared_ptr<infra::logger::MemorySink> sink_ = std::make_shared<infra::logger::MemorySink>();
    std::optional<shell::testing::RunningApp> run_;
    std::shared_ptr<shell::Menu> menu_;
    // Guards opened_, which is written by the openers and read by Opened().
    std::mutex mu_;
    std::vector<std::pair<std::string, uint64_t>> opened_;
};

TEST_F(MemberRowMenuTest, ItemsInOrderWithTheirSeparators) {
    std::vector<std::string> shown;
    for (const auto& item : menu_->Items()) {
        // A separator is shown as a dash, so one list comparison covers both the order of the
        // items and the places of the separators.
        shown.push_back(item->GetKind() == shell::MenuItem::Kind::Separator ? "—" : item->Label());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"会员充值", "会员提现", "—", "编辑会员", "查看详情", "—", "会员结账", "—",
                                               "计次卡开卡", "开始计时服务"}));
}

TEST_F(MemberRowMenuTest, EachItemOpensItsWindowForTheRowsMember) {
    const std::vector<std::pair<std::string, std::string>> items = {
        {"会员充值", "recharge"}, {"会员提现", "withdrawal"}, {"查看详情", "detail"},
        {"会员结账", "checkout"}, {"计次卡开卡", "times-card-open"},
    };
    // The id goes in as the text "7", and each recorder must receive the number 7. The comparison
    // is ordered, so an item bound to the wrong opener or opened twice fails it.
    for (const auto& [label, action] : items) Click(label, "7");
    std::vector<std::pair<std::string, uint64_t>> want;
    for (const auto& [label, action] : items) want.emplace_back(action, 7);
    EXPECT_EQ(Opened(), want);

    // Editing needs a stored member, because its opener looks the id up before it asks for a
    // window.
    const uint64_t id = testing::InsertMember(*s_.tdb.db, "13800000001");
    Click("编辑会员", std::to_string(id));
    ASSERT_EQ(windows_->requests.size(), 1u);
    EXPECT_FALSE(windows_->requests[0].Present);
    EXPECT_TRUE(testing::Errors(*sink_).empty());
}

TEST_F(MemberRowMenuTest, DataThatIsNoMemberIdIsOnlyLogged) {
    // Six texts that give no id: empty, zero, letters, a number with a tail, a negative one, and
    // 2^64, one more than uint64_t can hold.
    for (const char* data : {"", "0", "abc", "7x", "-3", "18446744073709551616"}) Click("会员充值", data);
    Click("会员提现", 42);  // the pages attach text only
    EXPECT_TRUE(Opened().empty());
    auto errors = testing::Errors(*sink_);
    // Six texts and the number 42 make seven entries, logged in the order of the clicks.
    ASSERT_EQ(errors.size(), 7u);
    for (const auto& e : errors) EXPECT_EQ(e["msg"], "member row context menu: invalid data");
    EXPECT_EQ(errors[2]["action"], "recharge");
    EXPECT_EQ(errors[2]["data"], "abc");
    EXPECT_EQ(errors[6]["action"], "withdrawal");
    // Data that is not text is read as an empty string, so the log shows "" and not 42.
    EXPECT_EQ(errors[6]["data"], "");
}

TEST_F(MemberRowMenuTest, AFailedOpeningIsOnlyLogged) {
    const uint64_t id = testing::InsertMember(*s_.tdb.db, "13800000001");
    // The row in the menu outlives the member, as it would in a list that has not been reloaded.
    ASSERT_TRUE(ctl_->Delete(id));
    Click("编辑会员", std::to_string(id));
    Click("开始计时服务", "9");
    // The edit opener has to fail before it asks for a window.
    EXPECT_TRUE(windows_->requests.empty());
    auto errors = testing::Errors(*sink_);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0]["msg"], "member row context menu: action failed");
    EXPECT_EQ(errors[0]["action"], "edit");
    EXPECT_EQ(errors[0]["id"], id);
    EXPECT_EQ(errors[0]["error"], "会员不存在");
    EXPECT_EQ(errors[1]["action"], "timed-service-open");
    EXPECT_EQ(errors[1]["error"], "计时服务功能尚未开放");
}

}  // namespace
}  // namespace tellam::controller
