/*
 * Builds a card controller over real repositories, a fake clock and fake windows, so tests can fix
 * the day and open windows without a running app. SetUp wires the parts from the database upwards
 * and then adds the member that the helpers rely on. Cards and their uses are written straight to
 * the database, past the service's checks, while Own prepares a request that goes through them.
 */
#pragma once

// A card counter over a fresh database, shared by the card controller's tests
// (split in two files so that each compiles in a unit of its own).

#include "controller/timescard/times_card_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "model/times_card_rules.h"
#include "model/trade.h"
#include "platform/shell/testdata/test_support.h"
#include "repository/bill/bill_repository.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/member/member_repository.h"
#include "repository/staff/employee_repository.h"
#include "repository/timescard/times_card_repository.h"
#include "repository/timescard/times_card_template_repository.h"
#include "service/timescard/times_card_template_service.h"
#include "testing/bill_rows.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/gift_rows.h"
#include "testing/log_records.h"
#include "testing/member_rows.h"
#include "testing/times_card_rows.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using namespace std::chrono_literals;
using base::FieldError;
using Duration = model::TimesCardDuration;
using CardStatus = model::TimesCardStatus;
using testing::Outcome;
using testing::FieldErrors;
using service::TimesCardOpenRequest;
using testing::TimesCardRow;
using Present = Present;

// Keeps only the field of each error, in the order reported, for tests that care where a request
// failed and not about the wording.
inline std::vector<std::string> Paths(const Status& st) {
    std::vector<std::string> out;
    for (const auto& e : FieldErrors(st)) out.push_back(e.Field);
    return out;
}

// A card counter over a fresh database at 2026-03-10 15:00, logged in as
// account 1, with member 小王.
class TimesCardControllerTest : public ::testing::TestWithParam<testing::Engine> {
protected:
    void SetUp() override {
        if (!s_.Open(GetParam())) return;
        db_ = s_.tdb.db;
        // Fixed at 15:00 so that an hour earlier, as in Use, is still the same day.
        clock_.Set(model::LocalMidnight(2026, 3, 10) + 15h);
        items_ = repository::NewConsumeItemRepository(db_, clock_);
        templateRepo_ = repository::NewTimesCardTemplateRepository(db_, clock_);
        service::TimesCardService::Deps d;
        d.cards = repository::NewTimesCardRepository(db_, clock_);
        d.templates = templateRepo_;
        d.bills = repository::NewBillRepository(db_, clock_);
        d.items = items_;
        d.members = repository::NewMemberRepository(db_, clock_);
        d.employees = repository::NewEmployeeRepository(db_, clock_);
        // The service takes over d, so the item and template repositories are also kept as members
        // for the tests to use.
        cards_ = service::NewTimesCardService(std::move(d), clock_);
        c_ = NewTimesCard({cards_, s_.guard, s_.validator, windows_});
        // Needed before any of AddCard, Use or Own, which all read member_.
        member_ = testing::InsertMember(*db_, "13800001111", 0, "小王");
        s_.LogIn(1);
    }

    // Local midnight in 2026, the year the clock is set to.
    model::TimePoint Day(int month, int day) const { return model::LocalMidnight(2026, month, day); }
    uint64_t AddCard(TimesCardRow row) { return testing::InsertTimesCard(*db_, row.Of(member_)); }
    // Books the uses as a bill dated one hour before the clock. With the clock at 15:00 that is
    // 14:00 today, so the bill falls on the current day; moving the clock first moves the bill
    // too.
    void Use(uint64_t card, int64_t uses) {
        testing::InsertCardBill(*db_, member_, card, uses, 3000, clock_.Now() - 1h);
    }
    // Replaces the login of account 1 with a new cashier for the calls that follow.
    void Cashier() { s_.LogIn(s_.AddAccount("cashier1", "cashier")); }

    // A monthly card without a start date or a commission, with 10 uses for an amount of 20000
    // unless the test says otherwise.
    TimesCardOpenRequest Own(int64_t uses = 10, int64_t amount = 20000) const {
        TimesCardOpenRequest r;
        r.MemberID = member_;
        r.Duration = model::TimesCardDuration("month");
        r.TotalTimes = uses;
        r.Amount = amount;
        return r;
    }

    // Declared first and so destroyed last, after the repositories, the service and the controller
    // built on it.
    testing::ControllerStack s_;
    std::shared_ptr<platform::sql::DB> db_;
    base::FakeClock clock_;
    // Made with the fixture, before SetUp hands it to the controller.
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    std::shared_ptr<repository::ConsumeItemRepository> items_;
    std::shared_ptr<repository::TimesCardTemplateRepository> templateRepo_;
    std::shared_ptr<service::TimesCardService> cards_;
    std::shared_ptr<TimesCardController> c_;
    uint64_t member_ = 0;
};

}  // namespace
}  // namespace tellam::controller
