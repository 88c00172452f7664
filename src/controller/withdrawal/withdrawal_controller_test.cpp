/*
 * Runs the controller on the withdrawal service and repositories over a test database, with fakes
 * for the window pool and the clock. Each test starts with one member holding 10000 fen and nobody
 * logged in, so a test that wants more than a refusal logs in first. Beyond the returned status,
 * the tests look at what was left behind: rows, balances and recorded window requests. The suite
 * runs once for each engine.
 */
#include "controller/withdrawal/withdrawal_controller.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "repository/member/member_repository.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/member_rows.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using base::FieldError;
using service::WithdrawalCreateRequest;
using testing::Engine;
using testing::FieldErrors;
using namespace std::chrono_literals;

using testing::Outcome;

class WithdrawalControllerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // When Open returns false the rest is left out and ctl_ stays null, so a test body must
        // not run after that.
        if (!s_.Open(GetParam())) return;
        // Both repositories get the test's own clock, so moving clock_ forward moves the time they
        // see.
        auto repo = repository::NewWithdrawalRepository(s_.tdb.db, clock_);
        svc_ = service::NewWithdrawalService(repo, repository::NewMemberRepository(s_.tdb.db, clock_));
        ctl_ = NewWithdrawal(svc_, s_.guard, windows_, s_.validator);
        member_ = testing::InsertMemberWithBalance(*s_.tdb.db, "13800000001", 10000);
    }

    // Fills the request by position, so the order here must follow the order of its fields. The
    // default remark keeps the remark rule out of tests that are about something else.
    WithdrawalCreateRequest Take(int64_t deduct, int64_t cash, std::string remark = "退卡") const {
        return {member_, deduct, cash, model::PayChannel(model::PayChannel::kWechat), std::move(remark)};
    }

    // The only withdrawal there is, as the pages read it.
    service::WithdrawalResponse Only() {
        auto page = ctl_->List({});
        EXPECT_TRUE(page) << page.error().Text();
        // -1 stands in for a failed list, so the failure is reported here without reading a page
        // that is not there.
        EXPECT_EQ(page ? page->Total : -1, 1);
        return page && !page->List.empty() ? page->List.front() : service::WithdrawalResponse{};
    }

    // Members are destroyed in reverse order, so the stack and the clock, declared first, outlive
    // the service and the controller built on them.
    testing::ControllerStack s_;
    base::FakeClock clock_{model::LocalMidnight(2026, 3, 10) + 15h};
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    std::shared_ptr<service::WithdrawalService> svc_;
    std::shared_ptr<WithdrawalController> ctl_;
    uint64_t member_ = 0;
};

TEST_P(WithdrawalControllerTest, NothingWithoutALogin) {
    // There is no withdrawal 1, so getting the login error and not "not found" shows that the
    // login is checked before any lookup.
    const Status calls[] = {
        ctl_->Create(Take(100, 0)),
        Outcome(ctl_->List({})),
        Outcome(ctl_->Get(1)),
        ctl_->OpenWithdrawalWindow(member_),
        ctl_->ShowWithdrawalWindow(member_, Present::Yes),
        ctl_->OpenDetailWindow(1),
    };
    for (const auto& st : calls) {
        ASSERT_FALSE(st);
        EXPECT_TRUE(st.error().Is(infra::session::ErrNotLoggedIn)) << st.error().Text();
    }
    // A refused call must leave nothing behind either: no window request and no row.
    EXPECT_TRUE(windows_->requests.empty());
    EXPECT_EQ(testing::CountRows(*s_.tdb.db, "withdrawals"), 0);
}

TEST_P(WithdrawalControllerTest, ACreateRequestIsCheckedBeforeAnythingMoves) {
    s_.LogIn(1);
    // Starts from a request that would pass and spoils one field, so exactly one field error can
    // be expected.
    auto with = [&](auto change) {
        WithdrawalCreateRequest r = Take(100, 0);
        change(r);
        return r;
    };
    struct Case {
        const char* name;
        WithdrawalCreateRequest req;
        std::string field;
        std::string message;  // empty: the validator's own words
    };
    // 10'000'001 and 256 lie one past the limits of 10'000'000 and 255. The last two cases pass
    // the validator and are refused by validateWithdrawalAmounts, whose wording is fixed here.
    const Case cases[] = {
        {"no member", with([](auto& r) { r.MemberID = 0; }), "memberId", ""},
        {"a negative deduction", with([](auto& r) { r.DeductAmt = -1; }), "deductAmt", ""},
        {"too much paid out", with([](auto& r) { r.CashAmt = 10'000'001; }), "cashAmt", ""},
        {"an unknown channel", with([](auto& r) { r.PayChannel = model::PayChannel("paypal"); }), "payChannel", ""},
        {"a remark too long", with([](auto& r) { r.Remark = std::string(256, 'x'); }), "remark", ""},
        {"nothing moves", Take(0, 0), "deductAmt", "扣除余额与现金返还不能同时为 0"},
        {"a pay-out without a reason", Take(0, 500, "   "), "remark", "扣除余额为 0 时备注为必填"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = FieldErrors(ctl_->Create(c.req));
        // Must be an ASSERT: got[0] below may not be read when the list is empty.
        ASSERT_EQ(got.size(), 1u) << ::testing::PrintToString(got);
        EXPECT_EQ(got[0].Field, c.field);
        if (!c.message.empty()) {
            EXPECT_EQ(got[0].Message, c.message);
        }
    }
    EXPECT_EQ(testing::CountRows(*s_.tdb.db, "withdrawals"), 0);
    EXPECT_EQ(testing::StoredMember(*s_.tdb.db, member_).Balance, 10000);
}

TEST_P(WithdrawalControllerTest, AWithdrawalIsTheLoggedInAccountsWithItsRemarkTrimmed) {
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    s_.LogIn(cashier);
    // Pays out 500 and deducts 0, so the balance before and after is 10000 and the remark is
    // required.
    ASSERT_TRUE(ctl_->Create(Take(0, 500, "  付给会员  ")));
    service::WithdrawalResponse w = Only();
    EXPECT_EQ(w.Remark, "付给会员");
    EXPECT_EQ(w.AdminID, cashier);
    EXPECT_EQ(w.Admin.Username, "cashier1");
    EXPECT_EQ(w.PreBalance, 10000);
    EXPECT_EQ(w.PostBalance, 10000);
    EXPECT_EQ(w.PayChannel, "wechat");
    EXPECT_EQ(w.Member.Phone, "13800000001");  // sent as stored; the pages mask it

    // The pay-out above left the balance at 10000, so 10001 is one fen too many, while exactly
    // 10000 is allowed and leaves 0.
    auto whole = ctl_->Create(Take(10001, 0));
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error().Text(), "会员余额不足以完成提现");
    EXPECT_TRUE(ctl_->Create(Take(10000, 0)));
    EXPECT_EQ(testing::StoredMember(*s_.tdb.db, member_).Balance, 0);
}

TEST_P(WithdrawalControllerTest, TheListTakesItsDefaultsAndChecksItsFilters) {
    s_.LogIn(1);
    // Twelve rows overflow the default page of 10. The minute between them gives each its own
    // time, so "newest first" has one right answer.
    for (int i = 0; i < 12; ++i) {
        clock_.Advance(1min);
        ASSERT_TRUE(ctl_->Create(Take(1, 0)));
    }
    auto page = ctl_->List({});
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(page->Total, 12);
    ASSERT_EQ(page->List.size(), 10u);
    EXPECT_EQ(page->List.front().PostBalance, 10000 - 12);  // newest first
    // The tenth row from the top is the third one made, so its balance is 9997.
    EXPECT_EQ(page->List.back().PostBalance, 10000 - 3);

    service::WithdrawalListQuery byKeyword;
    // The member's phone with spaces around it: finding all 12 shows that the keyword is trimmed
    // before the search.
    byKeyword.Keyword = "  13800000001 ";
    auto found = ctl_->List(byKeyword);
    ASSERT_TRUE(found) << found.error().Text();
    EXPECT_EQ(found->Total, 12);

    // Two bad fields in one request: both must be reported, in this order, not just the first.
    service::WithdrawalListQuery bad;
    bad.PageSize = 101;
    bad.StartDate = "2026/03/01";
    std::vector<std::string> fields;
    for (const auto& e : FieldErrors(Outcome(ctl_->List(bad)))) fields.push_back(e.Field);
    EXPECT_EQ(fields, (std::vector<std::string>{"pageSize", "startDate"}));
}

TEST_P(WithdrawalControllerTest, GetSendsAGoneMemberEmptyAndKnowsMissingIDs) {
    s_.LogIn(1);
    ASSERT_TRUE(ctl_->Create(Take(100, 0)));
    const uint64_t id = Only().ID;
    // A row of an older version without a channel reads as cash.
    ASSERT_TRUE(s_.tdb.db->Exec("UPDATE `withdrawals` SET `pay_channel` = '' WHERE `id` = ?", {id}));
    testing::DeleteMember(*s_.tdb.db, member_);

    auto w = ctl_->Get(id);
    ASSERT_TRUE(w) << w.error().Text();
    // The withdrawal keeps the ID of the deleted member; only the joined member's own fields come
    // back empty.
    EXPECT_EQ(w->MemberID, member_);
    EXPECT_EQ(w->Member.ID, 0u);
    EXPECT_EQ(w->Member.Nickname, "");
    EXPECT_EQ(w->Member.Phone, "");
    EXPECT_EQ(w->PayChannel, "cash");

    // 0 is refused by the controller itself. The next ID is free, as only one withdrawal was made,
    // and gets the service's own message.
    EXPECT_EQ(ctl_->Get(0).error().Text(), "提现记录ID不能为空");
    EXPECT_EQ(ctl_->Get(id + 1).error().Text(), "提现记录不存在");
}

TEST_P(WithdrawalControllerTest, TheWindowsGoThroughThePool) {
    s_.LogIn(1);
    ASSERT_TRUE(ctl_->Create(Take(100, 0)));
    const uint64_t id = Only().ID;

    windows_->opens = false;  // what the pool made of it is not the caller's concern
    ASSERT_TRUE(ctl_->OpenWithdrawalWindow(7));
    windows_->opens = true;
    // Member 0 must give a route without a query, and Present::Yes must arrive as the last field
    // of the request.
    ASSERT_TRUE(ctl_->ShowWithdrawalWindow(0, Present::Yes));
    ASSERT_TRUE(ctl_->OpenDetailWindow(id));
    EXPECT_EQ(ctl_->OpenDetailWindow(0).error().Text(), "提现记录ID不能为空");
    EXPECT_EQ(ctl_->OpenDetailWindow(id + 1).error().Text(), "提现记录不存在");

    const std::string detailKind = "withdrawal-detail-" + std::to_string(id);
    const std::string detailRoute = "/withdrawal-detail/" + std::to_string(id);
    const std::string detailTitle = "提现详情 · #" + std::to_string(id);
    // The request the pool could not open is counted too; the two refused detail calls never
    // reached the pool.
    ASSERT_EQ(windows_->requests.size(), 3u);
    EXPECT_EQ(testing::Fields(windows_->requests[0]),
              std::tuple("withdrawal", "/withdrawal?memberId=7", "会员提现", 520, 480, 480, 440, "withdrawal",
                         "withdrawal-member-switch", 7, "", false));
    EXPECT_EQ(testing::Fields(windows_->requests[1]),
              std::tuple("withdrawal", "/withdrawal", "会员提现", 520, 480, 480, 440, "withdrawal",
                         "withdrawal-member-switch", 0, "", true));
    EXPECT_EQ(testing::Fields(windows_->requests[2]),
              std::tuple(detailKind, detailRoute, detailTitle, 720, 640, 640, 560, "withdrawal-detail", "", 0, "",
                         false));

    // With the application not ready both calls fail before asking the pool, so the count stays at
    // 3.
    windows_->ready = false;
    EXPECT_EQ(ctl_->OpenWithdrawalWindow(7).error().Text(), "应用尚未就绪");
    EXPECT_EQ(ctl_->OpenDetailWindow(id).error().Text(), "应用尚未就绪");
    EXPECT_EQ(windows_->requests.size(), 3u);
}

// Names each run after its engine instead of a bare index. GoogleTest wants these names unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, WithdrawalControllerTest, ::testing::Values(Engine::SQLite, Engine::MySQL),
                         [](const auto& info) { return std::string(testing::EngineName(info.param)); });

}  // namespace
}  // namespace tellam::controller
