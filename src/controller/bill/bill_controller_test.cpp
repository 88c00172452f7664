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
using testing::FieldErrors;

// The keys of a record's JSON form in the order they are declared.
template <class R>
std::vector<std::string> DeclaredKeys() {
    std::vector<std::string> out;
    std::apply([&](const auto&... f) { (out.push_back(infra::validator::JsonKey(f.name, f.key)), ...); },
               infra::validator::kSchema<R>.fields);
    return out;
}

// Only whether a call succeeded, and its error.
template <class T>
Status Outcome(const Result<T>& r) {
    if (r) return Ok();
    return Fail(r.error());
}

// Which members the WeChat notice looked up: one lookup per notice sent.
class RecordingMembers final : public service::WechatMemberLookup {
public:
    std::vector<uint64_t> Looked() const {
        std::lock_guard lock(mu_);
        return looked_;
    }
    Result<model::Member> GetByID(uint64_t id) const override {
        std::lock_guard lock(mu_);
        looked_.push_back(id);
        return Fail(Error::New("会员不存在"));
    }
    Result<std::vector<model::Member>> FindByNickname(std::string_view) const override {
        return std::vector<model::Member>();
    }

private:
    mutable std::mutex mu_;
    mutable std::vector<uint64_t> looked_;
};

class BillControllerTest : public ::testing::TestWithParam<testing::Engine> {
protected:
    void SetUp() override {
        if (!s_.Open(GetParam())) {
            if (!s_.tdb.skipReason.empty()) GTEST_SKIP() << s_.tdb.skipReason;
            FAIL();
        }
        db_ = s_.tdb.db;
        clock_.Set(model::LocalMidnight(2026, 3, 10) + 15h);
        auto items = repository::NewConsumeItemRepository(db_, clock_);
        auto gifts = service::NewGiftGrantService(repository::NewGiftGrantRepository(db_, clock_), items,
                                                  config_.cfg, clock_);
        bills_ = service::NewBillService(repository::NewBillRepository(db_, clock_),
                                         repository::NewMemberRepository(db_, clock_), items,
                                         std::make_shared<testing::FakeTimedServiceSource>(db_),
                                         repository::NewEmployeeRepository(db_, base::SystemClock()), gifts, config_.cfg, clock_);
        message_ = std::make_shared<service::CheckoutMessage>(config_.cfg, s_.log, nullptr, service::TimesCardSource{}, clock_,
                                                     [this] { return &clipboard_; }, 1ms);
        config_.cfg->Set(infra::config::keys::WechatAutoOpenPos, true);
        service::WechatNotifier::Desk desk;
        auto windows = std::make_shared<platform::desktop::FakeWindowSystem>();
        auto desktop = std::make_shared<platform::desktop::FakeClientDesktop>(windows);
        desk.wxchat = std::make_shared<platform::desktop::Wxchat>(desktop, windows);
        desk.clipboard = desktop;
        desk.sleep = [](std::chrono::milliseconds) {};
        BillFollowUps follow;
        follow.message = message_;
        follow.wechat = service::NewWechatNotifier(config_.cfg, s_.log, lookups_,
                                                   service::NewWechatNameMapper(config_.cfg, nullptr), desk);
        c_ = NewBillController(bills_, s_.guard, s_.validator, s_.events, follow, s_.log);
        item_ = testing::InsertItem(*db_, "洗车", 4000, 3800);
        s_.LogIn(1);
    }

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
        return e.ID;
    }
    // A bill row as the checkout would leave it, with one line; `edit` first.
    uint64_t InsertBill(const std::function<void(model::Bill&)>& edit = [](model::Bill&) {}) {
        model::Bill b;
        b.TotalAmount = b.PaidAmount = b.CashPay = 4000;
        b.PayChannel = model::PayChannel(model::PayChannel::kWechat);
        b.AdminID = 1;
        b.CreatedAt = b.UpdatedAt = clock_.Now();
        edit(b);
        EXPECT_TRUE(model::Insert(*db_, b, base::SystemClock().Now()));
        model::BillItem it;
        it.BillID = b.ID;
        it.ConsumeItemID = item_;
        it.ItemName = "洗车";
        it.UnitPrice = 4000;
        it.PriceType = model::PriceType(model::PriceType::kNormal);
        it.Quantity = 1;
        it.CreatedAt = b.CreatedAt;
        EXPECT_TRUE(model::Insert(*db_, it, base::SystemClock().Now()));
        return b.ID;
    }
    // A walk-in sale of one item paid in full outside.
    BillCheckoutRequest WalkIn() const {
        BillCheckoutRequest r;
        r.Items = {{item_, 1, std::nullopt}};
        r.CashPay = 4000;
        r.PayChannel = model::PayChannel("wechat");
        return r;
    }
    static PendingOrderSaveRequest Held(uint64_t id, std::vector<BillCheckoutItemInput> lines, int64_t total) {
        PendingOrderSaveRequest r;
        r.ID = id;
        r.Items = std::move(lines);
        r.TotalAmount = total;
        return r;
    }
    int64_t Bills() const { return model::Count<model::Bill>(*db_).value_or(-1); }
    std::vector<std::string> Copied() const {
        std::vector<std::string> out;
        for (const auto& e : clipboard_.Entries()) out.push_back(e.text);
        return out;
    }

    testing::ControllerStack s_;
    std::shared_ptr<platform::sql::DB> db_;
    base::FakeClock clock_;
    testing::TempConfig config_;
    FakeClipboard clipboard_;
    std::shared_ptr<RecordingMembers> lookups_ = std::make_shared<RecordingMembers>();
    std::shared_ptr<service::BillService> bills_;
    std::shared_ptr<service::CheckoutMessage> message_;
    std::shared_ptr<BillController> c_;
    uint64_t item_ = 0;
    int members_ = 0;
};

TEST_P(BillControllerTest, EveryMethodRefusesWithoutALoginBeforeLookingAtTheRequest) {
    service::PendingOrderSaveRequest hold;
    hold.Items = {{item_, 1, std::nullopt}};
    auto saved = bills_->SavePendingOrder(hold, 1, "admin");
    ASSERT_TRUE(saved) << saved.error().Text();
    const uint64_t order = saved->ID;
    ASSERT_TRUE(s_.session->Clear());
    BillListRequest badPage;
    badPage.PageSize = 101;
    const std::vector<std::pair<const char*, std::function<Status()>>> calls = {
        {"Calculate", [&] { return Outcome(c_->Calculate({})); }},
        {"Checkout", [&] { return Outcome(c_->Checkout(WalkIn())); }},
        {"CheckoutWithTimesCard", [&] { return Outcome(c_->CheckoutWithTimesCard({})); }},
        {"List", [&] { return Outcome(c_->List(badPage)); }},
        {"Get", [&] { return Outcome(c_->Get(0)); }},
        {"CopyMessage", [&] { return Outcome(c_->CopyMessage(0)); }},
        {"Cancel", [&] { return c_->Cancel({}); }},
        {"Refund", [&] { return c_->Refund({}); }},
        {"Delete", [&] { return c_->Delete(0); }},
        {"SavePendingOrder", [&] { return Outcome(c_->SavePendingOrder(Held(order, {}, 100))); }},
        {"ListPendingOrders", [&] { return Outcome(c_->ListPendingOrders()); }},
        {"CancelPendingOrder", [&] { return c_->CancelPendingOrder({order}); }},
    };
    for (const auto& [name, call] : calls) {
        Status st = call();
        ASSERT_FALSE(st) << name;
        EXPECT_EQ(st.error().Text(), "未登录") << name;
    }
    s_.LogIn(1);
    auto held = c_->ListPendingOrders();
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 1u);
    EXPECT_EQ((*held)[0].Mode, "items") << "the held order was not touched";
    EXPECT_EQ(Bills(), 0);
}

TEST_P(BillControllerTest, RequestsAreCheckedWithTheirLabels) {
    auto fieldsOf = [](const Status& st) { return FieldErrors(st); };
    auto drop = [](const auto& r) { return Outcome(r); };

    BillListRequest list;
    list.PageSize = 101;
    EXPECT_EQ(fieldsOf(drop(c_->List(list))), (std::vector<FieldError>{{"pageSize", "每页条数必须小于或等于100"}}));

    PendingOrderSaveRequest save;
    save.TimedServiceIDs.assign(101, 1);
    save.RoundingType = model::RoundingType("cent");
    EXPECT_EQ(fieldsOf(drop(c_->SavePendingOrder(save))),
              (std::vector<FieldError>{{"timedServiceIds", "计时服务最多只能包含100项"},
                                       {"roundingType", "抹零类型必须是[ten yuan jiao fen]中的一个"}}));
    EXPECT_EQ(fieldsOf(c_->CancelPendingOrder({0})), (std::vector<FieldError>{{"id", "挂单为必填字段"}}));

    BillCheckoutRequest checkout = WalkIn();
    checkout.Items.push_back({item_, 1000, 1000});
    checkout.EmployeeIDs = {3, 3};
    checkout.Commission = service::PrepaidCommissionInput{model::CommissionPerformanceMode("guess"), 0, model::CommissionMode("ratio"),
                                                 20000, 0, {{0, 10001}}};
    const std::vector<FieldError> refused = fieldsOf(drop(c_->Checkout(checkout)));
    std::vector<std::string> paths;
    for (const auto& e : refused) paths.push_back(e.Field);
    EXPECT_EQ(paths, (std::vector<std::string>{"items[1].quantity", "items[1].giftTimes", "employeeIds",
                                               "commission.performanceMode", "commission.commissionRateBp",
                                               "commission.shares[0].employeeId", "commission.shares[0].shareBp"}));
    const std::vector<std::string> labels = {"数量", "赠送抵扣次数", "业绩归属", "业绩金额口径", "提成比例", "员工", "分成比例"};
    for (size_t i = 0; i < std::min(labels.size(), refused.size()); ++i) {
        EXPECT_NE(refused[i].Message.find(labels[i]), std::string::npos) << refused[i].Message;
    }
    EXPECT_EQ(Bills(), 0);

    EXPECT_EQ(fieldsOf(c_->Refund({0, 0, -1})),
              (std::vector<FieldError>{{"id", "账单为必填字段"}, {"refundCash", "现金退款金额最小只能为1"}}));
    EXPECT_EQ(fieldsOf(drop(c_->CheckoutWithTimesCard({1, 1, 1, 10000, 0, {}, std::nullopt}))),
              (std::vector<FieldError>{{"useCount", "本次使用次数必须小于或等于9,999"}}));
}

TEST_P(BillControllerTest, AnEmptyIDIsRefusedBeforeAnyRead) {
    EXPECT_EQ(c_->Get(0).error().Text(), "账单ID不能为空");
    EXPECT_EQ(c_->CopyMessage(0).error().Text(), "账单ID不能为空");
    EXPECT_EQ(c_->Delete(0).error().Text(), "账单ID不能为空");
    EXPECT_EQ(c_->Get(999).error().Text(), "账单不存在");
    EXPECT_TRUE(clipboard_.Entries().empty());
}

TEST_P(BillControllerTest, ListTurnsPageZeroIntoTheFirstTenAndTrimsTheKeyword) {
    for (int i = 0; i < 12; ++i) InsertBill();
    auto first = c_->List({});
    ASSERT_TRUE(first) << first.error().Text();
    EXPECT_EQ(first->Total, 12);
    EXPECT_EQ(first->List.size(), 10u);

    BillListRequest last;
    last.Page = 2;
    last.Keyword = "  洗车 ";
    auto second = c_->List(last);
    ASSERT_TRUE(second) << second.error().Text();
    EXPECT_EQ(second->Total, 12);
    EXPECT_EQ(second->List.size(), 2u);

    BillListRequest none;
    none.Status = model::BillStatus("refund");
    auto empty = c_->List(none);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Total, 0);
    EXPECT_EQ(infra::validator::Encode(*empty)["list"], json::array()) << "never null";
}

TEST_P(BillControllerTest, TheBillAsThePagesReadIt) {
    const uint64_t cashless = InsertBill([](model::Bill& b) { b.PayChannel = model::PayChannel(""); });
    const uint64_t member = AddMember(0);
    const uint64_t card = InsertBill([&](model::Bill& b) {
        b.MemberID = member;
        b.TotalAmount = b.CardDeductAmt = 4000;
        b.PaidAmount = b.CashPay = 0;
        b.TimesCardID = 5;
        b.TimesCardDesc = "洗车十次卡 · 剩余 9 次";
    });
    auto plain = c_->Get(cashless);
    ASSERT_TRUE(plain) << plain.error().Text();
    EXPECT_EQ(plain->PayChannel, "cash");
    EXPECT_EQ(plain->BalancePay, 0);
    const json j = infra::validator::Encode(*plain);
    EXPECT_TRUE(j["cancelAdmin"].is_null());
    EXPECT_EQ(j["member"], (json{{"id", 0}, {"nickname", ""}, {"phone", ""}, {"wechatId", ""}}));
    EXPECT_EQ(j["admin"]["username"], "admin");
    ASSERT_EQ(j["items"].size(), 1u);
    EXPECT_EQ(j["items"][0]["itemName"], "洗车");

    auto carded = c_->Get(card);
    ASSERT_TRUE(carded);
    EXPECT_EQ(carded->BalancePay, 0);
    EXPECT_EQ(carded->Member.ID, member);
    EXPECT_EQ(carded->TimesCardDesc, "洗车十次卡 · 剩余 9 次");
}

TEST_P(BillControllerTest, TheAnswersKeepTheirKeyOrder) {
    EXPECT_EQ(DeclaredKeys<BillResponse>(),
              (std::vector<std::string>{"id", "createdAt", "status", "memberId", "member", "totalAmount",
                                        "paidAmount", "discountRate", "discountAmt", "reductionAmt", "roundingType",
                                        "roundingAmt", "balancePay", "cashPay", "payChannel", "preBalance",
                                        "postBalance", "adminId", "admin", "refundBalance", "refundCash",
                                        "cancelRemark", "cancelAdmin", "timesCardId", "timesCardName",
                                        "timesCardDetail", "timesCardDesc", "cardDeductAmt", "giftDeductAmt",
                                        "items"}));
    EXPECT_EQ(DeclaredKeys<BillItemResponse>(),
              (std::vector<std::string>{"id", "itemName", "unitPrice", "priceType", "quantity", "giftTimes",
                                        "sourceType", "sourceId", "sourceDesc"}));
    EXPECT_EQ(DeclaredKeys<service::BillPricing>(),
              (std::vector<std::string>{"memberId", "totalAmount", "discountRate", "discountAmt", "reductionAmt",
                                        "roundingType", "roundingAmt", "balancePay", "cashPay", "paidAmount",
                                        "memberBalance", "giftDeductAmt", "giftItems"}));
    EXPECT_EQ(DeclaredKeys<PendingOrderResponse>(),
              (std::vector<std::string>{"id", "status", "memberId", "memberName", "mode", "totalAmount",
                                        "reductionAmt", "roundingType", "estimatedAmount", "items",
                                        "timedServiceIds", "adminName", "createdAt", "updatedAt"}));
    EXPECT_EQ(DeclaredKeys<BillListResponse>(), (std::vector<std::string>{"total", "list"}));
}

TEST_P(BillControllerTest, CopyMessageOfARefundedBillAnswersItsTextAndACancelledOneIsRefused) {
    const uint64_t member = AddMember(0, "wx_lee");
    const uint64_t refunded = InsertBill([&](model::Bill& b) {
        b.MemberID = member;
        b.Status = model::BillStatus(model::BillStatus::kRefund);
        b.RefundCash = 1000;
    });
    const uint64_t canceled = InsertBill([](model::Bill& b) { b.Status = model::BillStatus(model::BillStatus::kCanceled); });
    const uint64_t card = InsertBill([&](model::Bill& b) {
        b.MemberID = member;
        b.TimesCardID = 9;
        b.PaidAmount = b.CashPay = 0;
    });

    auto text = c_->CopyMessage(refunded);
    ASSERT_TRUE(text) << text.error().Text();
    const BillResponse bill = *c_->Get(refunded);
    EXPECT_EQ(*text, message_->Build(bill));
    EXPECT_EQ(Copied(), (std::vector<std::string>{"wx_lee", *text}));

    EXPECT_EQ(c_->CopyMessage(canceled).error().Text(), "已撤销的账单不支持复制");
    EXPECT_EQ(Copied().size(), 2u) << "nothing copied for a cancelled bill";

    auto cardText = c_->CopyMessage(card);
    ASSERT_TRUE(cardText);
    EXPECT_EQ(*cardText, message_->BuildTimesCard(*c_->Get(card)));

    const uint64_t walkIn = InsertBill();
    clipboard_.FailNext(Error::New("剪贴板被占用"));
    EXPECT_EQ(c_->CopyMessage(walkIn).error().Text(), "写入剪贴板失败");
}

TEST_P(BillControllerTest, HeldOrdersCarryTheOperatorsDisplayName) {
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    ASSERT_TRUE(db_->Exec("UPDATE `admins` SET `nickname` = ? WHERE `id` = ?", {std::string("小李"), cashier}));
    s_.LogIn(cashier);
    auto saved = c_->SavePendingOrder(Held(0, {{item_, 2, std::nullopt}}, 0));
    ASSERT_TRUE(saved) << saved.error().Text();
    EXPECT_EQ(saved->AdminName, "小李");
    EXPECT_EQ(saved->Status, "pending");
    ASSERT_EQ(saved->Items.size(), 1u);
    EXPECT_EQ(saved->Items[0].Quantity, 2);
    EXPECT_EQ(infra::validator::Encode(*saved)["timedServiceIds"], json::array());

    // Without a nickname, the user name.
    ASSERT_TRUE(db_->Exec("UPDATE `admins` SET `nickname` = '' WHERE `id` = 1"));
    s_.LogIn(1);
    auto other = c_->SavePendingOrder(Held(0, {}, 5000));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->AdminName, "admin");
    EXPECT_EQ(other->Mode, "amount");

    ASSERT_TRUE(c_->CancelPendingOrder({saved->ID}));
    EXPECT_EQ(c_->CancelPendingOrder({saved->ID}).error().Text(), "挂单不存在或已取消");
    auto held = c_->ListPendingOrders();
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 1u);
    EXPECT_EQ((*held)[0].ID, other->ID);
}

// The checkouts themselves.

TEST_P(BillControllerTest, ACommissionNeedsAManagerWhileNamingStaffDoesNot) {
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    const uint64_t employee = AddEmployee("张三");
    s_.LogIn(cashier);
    BillCheckoutRequest r = WalkIn();
    r.EmployeeIDs = {employee};
    r.Commission = service::PrepaidCommissionInput{model::CommissionPerformanceMode("actual"), 0,
                                          model::CommissionMode("fixed"), 0, 500, {{employee, 10000}}};
    auto refused = c_->Checkout(r);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().Text(), "仅店长可使用该功能");
    EXPECT_EQ(Bills(), 0);
    EXPECT_TRUE(clipboard_.Entries().empty());

    r.Commission.reset();
    auto sold = c_->Checkout(r);
    ASSERT_TRUE(sold) << sold.error().Text();
    EXPECT_EQ(sold->AdminID, cashier);
    EXPECT_EQ(Bills(), 1);
}

TEST_P(BillControllerTest, SettlingTimedServicesRaisesOneEventHoweverManyLines) {
    const uint64_t member = AddMember(50000);
    const uint64_t a = testing::InsertEndedTimedService(*db_, member, 2000);
    const uint64_t b = testing::InsertEndedTimedService(*db_, member, 3000);
    BillCheckoutRequest plain;
    plain.MemberID = member;
    plain.Items = {{item_, 1, std::nullopt}};
    ASSERT_TRUE(c_->Checkout(plain));
    EXPECT_TRUE(s_.Emitted("timed-service-changed").empty());

    BillCheckoutRequest timed;
    timed.MemberID = member;
    timed.TimedServiceIDs = {a, b};
    auto sold = c_->Checkout(timed);
    ASSERT_TRUE(sold) << sold.error().Text();
    EXPECT_EQ(sold->Items.size(), 2u);
    auto events = s_.Emitted("timed-service-changed");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, json(true));
    EXPECT_EQ(events[0].sender, "");
}

TEST_P(BillControllerTest, AWalkInSaleIsCopiedButSentToNoChat) {
    auto sold = c_->Checkout(WalkIn());
    ASSERT_TRUE(sold) << sold.error().Text();
    EXPECT_EQ(sold->BalancePay, 0);
    EXPECT_EQ(sold->PayChannel, "wechat");
    EXPECT_EQ(Copied(), std::vector<std::string>{message_->Build(*sold)}) << "no WeChat ID, only the message";

    // A member's sale is copied behind the WeChat ID and handed to the link,
    // whose task looks the member up; the walk-in sale before it never was.
    const uint64_t member = AddMember(50000, "wx_wang");
    BillCheckoutRequest r;
    r.MemberID = member;
    r.Items = {{item_, 1, std::nullopt}};
    auto memberSale = c_->Checkout(r);
    ASSERT_TRUE(memberSale) << memberSale.error().Text();
    const std::string text = message_->Build(*memberSale);
    EXPECT_EQ(Copied(), (std::vector<std::string>{message_->Build(*sold), "wx_wang", text}));
    if (!text.empty()) {
        for (int i = 0; i < 500 && lookups_->Looked().empty(); ++i) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(lookups_->Looked(), std::vector<uint64_t>{member});
    } else {
        EXPECT_TRUE(lookups_->Looked().empty()) << "an empty text is never sent";
    }
}

TEST_P(BillControllerTest, ACancelThatReopensTimedServicesRaisesTheEvent) {
    const uint64_t member = AddMember(50000);
    const uint64_t timedID = testing::InsertEndedTimedService(*db_, member, 2000);
    BillCheckoutRequest timed;
    timed.MemberID = member;
    timed.TimedServiceIDs = {timedID};
    auto sold = c_->Checkout(timed);
    ASSERT_TRUE(sold) << sold.error().Text();
    auto plain = c_->Checkout(WalkIn());
    ASSERT_TRUE(plain) << plain.error().Text();
    const size_t before = s_.Emitted("timed-service-changed").size();

    ASSERT_TRUE(c_->Cancel({plain->ID, "  顾客反悔  "}));
    EXPECT_EQ(s_.Emitted("timed-service-changed").size(), before);
    EXPECT_EQ(c_->Get(plain->ID)->CancelRemark, "顾客反悔");

    ASSERT_TRUE(c_->Cancel({sold->ID, ""}));
    EXPECT_EQ(s_.Emitted("timed-service-changed").size(), before + 1);
    ASSERT_TRUE(c_->Delete(sold->ID));
    EXPECT_EQ(c_->Get(sold->ID).error().Text(), "账单不存在");
}

TL_INSTANTIATE_FOR_ENGINES(BillControllerTest);

}  // namespace
}  // namespace tellam::controller
