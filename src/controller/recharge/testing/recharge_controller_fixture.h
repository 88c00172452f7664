/*
 * Builds the recharge controller on real repositories and services that share one database, with
 * clock, clipboard and windows replaced by fakes. SetUp works from the bottom up: database,
 * repositories, recharge service, checkout message, controller, then the member and the login.
 * Tests send requests through c_ and check the outcome in the database, on the clipboard or in the
 * fake windows.
 */
#pragma once

// The recharge controller over a fresh database, shared by its tests (split
// in two files so that each compiles in a unit of its own).

#include "controller/recharge/recharge_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "base/clock.h"
#include "infra/config/keys.h"
#include "model/dates.h"
#include "model/employee.h"
#include "model/recharge.h"
#include "model/record_store.h"
#include "platform/shell/headless/fake_clipboard.h"
#include "platform/shell/testdata/test_support.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/gift/gift_grant_repository.h"
#include "repository/member/member_repository.h"
#include "repository/recharge/recharge_pack_repository.h"
#include "repository/staff/employee_repository.h"
#include "service/pointrule/recharge_at_par_strategy.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/gift_rows.h"
#include "testing/log_records.h"
#include "testing/member_rows.h"
#include "testing/recharge_list_rows.h"
#include "testing/temp_config.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using namespace std::chrono_literals;
using base::FieldError;
using platform::shell::headless::FakeClipboard;
using service::RechargeCreateRequest;
using testing::Outcome;
using testing::FieldErrors;
using testing::RechargeSpec;

// A recharge counter over a fresh database at 2026-03-10 15:00, logged in as
// account 1, with member 小王 (WeChat "wx_wang") holding 50.00.
class RechargeControllerTest : public ::testing::TestWithParam<testing::Engine> {
protected:
    void SetUp() override {
        if (!s_.Open(GetParam())) return;
        db_ = s_.tdb.db;
        clock_.Set(model::LocalMidnight(2026, 3, 10) + 15h);
        auto items = repository::NewConsumeItemRepository(db_, clock_);
        // The at-par strategy is the only point rule registered. The result is checked at once
        // because it is dereferenced below.
        auto registry = service::pointrule::NewRegistry({service::pointrule::NewRechargeAtParStrategy()});
        ASSERT_TRUE(registry) << registry.error().Text();
        service::RechargeService::Deps d;
        d.recharges = repository::NewRechargeRepository(db_, clock_);
        d.members = repository::NewMemberRepository(db_, clock_);
        d.packs = repository::NewRechargePackRepository(db_, clock_);
        // Employees run on the system clock, so their times do not follow clock_ as those of the
        // other repositories do.
        d.employees = repository::NewEmployeeRepository(db_, base::SystemClock());
        d.points = *registry;
        d.gifts = service::NewGiftGrantService(repository::NewGiftGrantRepository(db_, clock_), items, config_.cfg,
                                               clock_);
        d.config = config_.cfg;
        recharges_ = service::NewRechargeService(std::move(d), clock_);
        // The clipboard is handed over through a callback that captures this fixture, so the
        // message must not outlive it.
        message_ = std::make_shared<service::CheckoutMessage>(config_.cfg, s_.log, nullptr, service::TimesCardSource{}, clock_,
                                                     [this] { return &clipboard_; }, 1ms);
        RechargeFollowUps follow;
        follow.message = message_;
        c_ = NewRecharge(recharges_, s_.guard, s_.validator, s_.events, windows_, follow, s_.log);
        member_ = testing::InsertMember(*db_, "13800001111", 0, "小王");
        // 5000 fen is the 50.00 of the class comment. It is written straight into the row, so no
        // recharge stands behind it.
        ASSERT_TRUE(db_->Exec("UPDATE `members` SET `balance` = 5000, `wechat_id` = 'wx_wang' WHERE `id` = ?",
                              {member_}));
        s_.LogIn(1);
    }

    // Inserts the row directly, without passing through the controller; the spec's member is set
    // to the fixture's.
    uint64_t AddRecharge(RechargeSpec spec) { return testing::InsertRecharge(*db_, spec.Member(member_)); }
    std::vector<std::string> Copied() const {
        std::vector<std::string> out;
        for (const auto& e : clipboard_.Entries()) out.push_back(e.text);
        return out;
    }
    // A failed count gives -1, which no expected number of rows can match.
    int64_t Recharges() const { return model::Count<model::Recharge>(*db_).value_or(-1); }
    // Replaces the session of account 1 with that of a newly added cashier.
    void Cashier() { s_.LogIn(s_.AddAccount("cashier1", "cashier")); }
    // Amounts are fen, so Custom(10000) asks for 100.00. No pack is set; the other fields keep
    // their defaults.
    RechargeCreateRequest Custom(int64_t amount, int64_t gift = 0) const {
        RechargeCreateRequest r;
        r.MemberID = member_;
        r.RechargeAmt = amount;
        r.GiftAmt = gift;
        return r;
    }

    testing::ControllerStack s_;
    std::shared_ptr<platform::sql::DB> db_;
    base::FakeClock clock_;
    testing::TempConfig config_;
    // Declared before message_ and c_: members are destroyed in reverse order, so the clipboard
    // outlives the fixture's own references to the objects that use it.
    FakeClipboard clipboard_;
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    std::shared_ptr<service::RechargeService> recharges_;
    std::shared_ptr<service::CheckoutMessage> message_;
    std::shared_ptr<RechargeController> c_;
    uint64_t member_ = 0;
};

}  // namespace
}  // namespace tellam::controller
