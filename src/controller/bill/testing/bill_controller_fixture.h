/*
 * Wires a bill controller to real services and repositories over the test database, with fakes for
 * the timed services, the member lookup, the desktop and the clipboard. SetUp builds the chain
 * from the repositories up to c_, so a test seeds rows with the helpers, calls c_, then reads the
 * result from the database, from lookups_ or from the clipboard. The checkout message and the
 * WeChat notifier are handed over as follow-ups and share one configuration with the services.
 * Most of the chain reads the fake clock_, which stands still until a test sets it.
 */
#pragma once

// The bill controller over a fresh database, shared by its tests (split in
// two files so that each compiles in a unit of its own).

#include "controller/bill/bill_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

#include "base/clock.h"
#include "infra/config/keys.h"
#include "model/bill.h"
#include "model/dates.h"
#include "model/employee.h"
#include "model/record_store.h"
#include "platform/desktop/fake_client_desktop.h"
#include "platform/shell/headless/fake_clipboard.h"
#include "repository/bill/bill_repository.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/gift/gift_grant_repository.h"
#include "repository/member/member_repository.h"
#include "repository/staff/employee_repository.h"
#include "service/wechat/wechat_name_mapper.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/temp_config.h"
#include "testing/timed_services_fake.h"

namespace tellam::controller {
namespace {

using namespace std::chrono_literals;
using base::FieldError;
using nlohmann::json;
using platform::shell::headless::FakeClipboard;
using service::BillCheckoutItemInput;
using service::BillCheckoutRequest;
using service::BillItemResponse;
using service::BillListRequest;
using service::BillListResponse;
using service::PendingOrderSaveRequest;
using service::BillResponse;
using service::PendingOrderResponse;
using testing::Outcome;
using testing::FieldErrors;

// The keys of a record's JSON form in the order they are declared.
template <class R>
std::vector<std::string> DeclaredKeys() {
    std::vector<std::string> out;
    // The comma fold runs left to right, so keys are pushed in schema order and a test can compare
    // the vector with an exact list.
    infra::validator::kSchema<R>.fields.Apply(
        [&](const auto&... f) { (out.push_back(infra::validator::JsonKey(f.name, f.key)), ...); });
    return out;
}

// Which members the WeChat notice looked up: one lookup per notice sent.
class RecordingMembers final : public service::WechatMemberLookup {
public:
    std::vector<uint64_t> Looked() const {
        // Returns a copy made under the lock, so the caller can go through it while further
        // lookups are being recorded.
        std::lock_guard lock(mu_);
        return looked_;
    }
    Result<model::Member> GetByID(uint64_t id) const override {
        std::lock_guard lock(mu_);
        // Recorded before the failure below, so a notice leaves its trace even though no member is
        // ever found.
        looked_.push_back(id);
        return Fail(Error::New("会员不存在"));
    }
    Result<std::vector<model::Member>> FindByNickname(std::string_view) const override {
        return std::vector<model::Member>();
    }

private:
    // Both are mutable because the lookup interface is const, yet each GetByID has to record its
    // id.
    mutable std::mutex mu_;
    mutable std::vector<uint64_t> looked_;
};

class BillControllerTest : public ::testing::TestWithParam<testing::Engine> {
protected:
    void SetUp() override {
        // Without a database nothing below can be built, and db_, bills_, message_ and c_ stay
        // null.
        if (!s_.Open(GetParam())) return;
        db_ = s_.tdb.db;
        // Three in the afternoon, local time, on a fixed day. Expectations about dates therefore
        // don't depend on when the tests run.
        clock_.Set(model::LocalMidnight(2026, 3, 10) + 15h);
        auto items = repository::NewConsumeItemRepository(db_, clock_);
        auto gifts = service::NewGiftGrantService(repository::NewGiftGrantRepository(db_, clock_), items,
                                                  config_.cfg, clock_);
        // The bill and member repositories and the service follow clock_, but the employee
        // repository runs on the system clock, so setting clock_ doesn't move it.
        bills_ = service::NewBillService(repository::NewBillRepository(db_, clock_),
                                         repository::NewMemberRepository(db_, clock_), items,
                                         std::make_shared<testing::FakeTimedServiceSource>(db_),
                                         repository::NewEmployeeRepository(db_, base::SystemClock()), gifts, config_.cfg, clock_);
        // The lambda hands out the address of clipboard_, so the message must not outlive the
        // fixture. Members are destroyed in reverse order, and message_ and c_ are declared after
        // clipboard_, so they let go of it first.
        message_ = std::make_shared<service::CheckoutMessage>(config_.cfg, s_.log, nullptr, service::TimesCardSource{}, clock_,
                                                     [this] { return &clipboard_; }, 1ms);
        config_.cfg->Set(infra::config::keys::WechatAutoOpenPos, true);
        service::WechatNotifier::Desk desk;
        auto windows = std::make_shared<platform::desktop::FakeWindowSystem>();
        auto desktop = std::make_shared<platform::desktop::FakeClientDesktop>(windows);
        // The chat window and the clipboard sit on the same fake desktop, so the notifier sees one
        // consistent machine.
        desk.wxchat = std::make_shared<platform::desktop::Wxchat>(desktop, windows);
        desk.clipboard = desktop;
        // Waits between the notifier's steps return at once, which keeps the tests from really
        // sleeping.
        desk.sleep = [](std::chrono::milliseconds) {};
        BillFollowUps follow;
        follow.message = message_;
        follow.wechat = service::NewWechatNotifier(config_.cfg, s_.log, lookups_,
                                                   service::NewWechatNameMapper(config_.cfg, nullptr), desk);
        c_ = NewBillController(bills_, s_.guard, s_.validator, s_.events, follow, s_.log);
        // The normal price of 4000 is repeated in InsertBill and WalkIn, so a change here has to
        // be made there too.
        item_ = testing::InsertItem(*db_, "洗车", 4000, 3800);
        // The same account id that InsertBill writes as AdminID.
        s_.LogIn(1);
    }

    // Each call raises members_ first, so the phone numbers end in 1001, 1002 and so on and stay
    // distinct. Balance and WeChat id are then written straight to the row, because InsertMember
    // is given only the phone.
    uint64_t AddMember(int64_t balance, std::string wechat = {}) {
        const uint64_t id = testing::InsertMember(*db_, "1380000" + std::to_string(1000 + ++members_));
        EXPECT_TRUE(db_->Exec("UPDATE `members` SET `balance` = ?, `wechat_id` = ? WHERE `id` = ?",
                              {balance, wechat, id}));
        return id;
    }
    uint64_t AddEmployee(std::string name) {
        model::Employee e;
        e.Name = std::move(name);
        e.Status = model::EmployeeStatus(model::EmployeeStatus::kActive);
        EXPECT_TRUE(model::Insert(*db_, e, base::SystemClock().Now()));
        // Insert fills in the ID of the record it is given, which is why e is read after the call.
        return e.ID;
    }
    // A bill row as the checkout would leave it, with one line; `edit` first.
    uint64_t InsertBill(const std::function<void(model::Bill&)>& edit = [](model::Bill&) {}) {
        model::Bill b;
        // Paid entirely outside the balance: 4000 paid less 4000 cash leaves a balance share of 0.
        // An edit that changes one of the three should keep the others in step.
        b.TotalAmount = b.PaidAmount = b.CashPay = 4000;
        b.PayChannel = model::PayChannel(model::PayChannel::kWechat);
        b.AdminID = 1;
        b.CreatedAt = b.UpdatedAt = clock_.Now();
        edit(b);
        EXPECT_TRUE(model::Insert(*db_, b, base::SystemClock().Now()));
        model::BillItem it;
        // The line refers to the bill by id, so the bill has to be inserted first.
        it.BillID = b.ID;
        it.ConsumeItemID = item_;
        it.ItemName = "洗车";
        it.UnitPrice = 4000;
        it.PriceType = model::PriceType(model::PriceType::kNormal);
        it.Quantity = 1;
        // Taken from the bill after `edit` ran, so a back-dated bill gets a line of the same date.
        // The line's price and quantity stay fixed whatever `edit` does to the totals.
        it.CreatedAt = b.CreatedAt;
        EXPECT_TRUE(model::Insert(*db_, it, base::SystemClock().Now()));
        return b.ID;
    }
    // A walk-in sale of one item paid in full outside.
    BillCheckoutRequest WalkIn() const {
        BillCheckoutRequest r;
        r.Items = {{item_, 1, std::nullopt}};
        // One item at its normal price of 4000, so cash covers the whole sum and no member balance
        // is needed.
        r.CashPay = 4000;
        r.PayChannel = model::PayChannel("wechat");
        return r;
    }
    // The total comes from the caller and isn't computed from the lines, so a test can also pass
    // one that doesn't match them.
    static PendingOrderSaveRequest Held(uint64_t id, std::vector<BillCheckoutItemInput> lines, int64_t total) {
        PendingOrderSaveRequest r;
        r.ID = id;
        r.Items = std::move(lines);
        r.TotalAmount = total;
        return r;
    }
    // A failed count gives -1, which can't be mistaken for a real number of bills.
    int64_t Bills() const { return model::Count<model::Bill>(*db_).value_or(-1); }
    std::vector<std::string> Copied() const {
        std::vector<std::string> out;
        for (const auto& e : clipboard_.Entries()) out.push_back(e.text);
        return out;
    }

    // Declared first and so destroyed last, after the services and the controller that were built
    // on it.
    testing::ControllerStack s_;
    std::shared_ptr<platform::sql::DB> db_;
    base::FakeClock clock_;
    testing::TempConfig config_;
    FakeClipboard clipboard_;
    // Shared with the notifier, so a test reads here what the notifier looked up.
    std::shared_ptr<RecordingMembers> lookups_ = std::make_shared<RecordingMembers>();
    std::shared_ptr<service::BillService> bills_;
    std::shared_ptr<service::CheckoutMessage> message_;
    std::shared_ptr<BillController> c_;
    uint64_t item_ = 0;
    int members_ = 0;
};

}  // namespace
}  // namespace tellam::controller
