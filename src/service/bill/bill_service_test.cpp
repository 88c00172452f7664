/*
 * Checks how carts are priced, how bills are read and how orders are held, against a migrated
 * database with a fixed clock, a temporary configuration and a fake source of timed services.
 * SetUp wires the repositories into one service and leaves a gold level, a member and two items
 * for the cases to share. Pricing cases go through Calculate by way of Priced or Refusal, and call
 * quoteCart where the lines themselves matter. The plain tests at the end feed hand-made values to
 * computePricing and the text helpers and need no database. Amounts are whole fen and rates are
 * parts of 10000, so 8800 takes 12% off.
 */
#include "service/bill/bill_service.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "base/clock.h"
#include "infra/config/keys.h"
#include "model/dates.h"
#include "model/member_level.h"
#include "model/record_store.h"
#include "repository/bill/bill_repository.h"
#include "infra/validator/checks.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/temp_config.h"
#include "testing/timed_services_fake.h"

namespace tellam::service {
namespace {

using model::LocalMidnight;
using model::TimePoint;
using namespace std::chrono_literals;

// A save request is a cart plus the id of the order it replaces; id 0 opens a new order.
PendingOrderSaveRequest Held(uint64_t id, BillCalculateRequest cart) {
    PendingOrderSaveRequest in;
    // The cast makes this an assignment to the base part alone, so a braced cart can be moved in
    // whole while the request's own fields keep their defaults until the id is set.
    static_cast<BillCalculateRequest&>(in) = std::move(cart);
    in.ID = id;
    return in;
}

// The two identities every priced cart keeps.
void ExpectBalanced(const BillPricing& p, const std::string& what) {
    // With the worked example's figures: 2500 gift + 912 discount + 100 reduction + 48 rounding +
    // 11100 paid = 14660 total.
    EXPECT_EQ(p.TotalAmount, p.GiftDeductAmt + p.DiscountAmt + p.ReductionAmt + p.RoundingAmt + p.PaidAmount) << what;
    EXPECT_EQ(p.PaidAmount, p.BalancePay + p.CashPay) << what;
}

class BillServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // When the base fixture is not ready there is no database to build on, so the services
        // stay null.
        if (!Ready()) return;
        clock_.Set(LocalMidnight(2026, 3, 10) + 15h);
        // The order matters from here on: the gift service takes items_, and Build takes bills_,
        // items_ and gifts_, so each must exist before it is passed.
        items_ = repository::NewConsumeItemRepository(tdb_.db, clock_);
        bills_ = repository::NewBillRepository(tdb_.db, clock_);
        gifts_ = NewGiftGrantService(repository::NewGiftGrantRepository(tdb_.db, clock_), items_, config_.cfg, clock_);
        timed_ = std::make_shared<testing::FakeTimedServiceSource>(tdb_.db);
        svc_ = Build(timed_);
        // The two prices of an item are the normal one and the member one, so a_ costs 4000 for a
        // walk-in and 3800 for a member, before the level's discount.
        gold_ = AddLevel("金卡", 8800);
        member_ = AddMember("13800000001", gold_, 50000);
        a_ = testing::InsertItem(*tdb_.db, "洗车", 4000, 3800);
        b_ = testing::InsertItem(*tdb_.db, "打蜡", 3000, 2500);
    }

    // Takes the timed-service source as an argument so that a case can replace svc_ with one that
    // has another source while the database, gifts and configuration stay the same.
    std::shared_ptr<BillService> Build(std::shared_ptr<repository::TimedServiceSource> timed) {
        return NewBillService(bills_, repository::NewMemberRepository(tdb_.db, clock_), items_, std::move(timed),
                              repository::NewEmployeeRepository(tdb_.db, base::SystemClock()), gifts_, config_.cfg, clock_);
    }
    uint64_t AddLevel(std::string name, int64_t discount) {
        model::MemberLevel l;
        l.Name = std::move(name);
        l.Discount = discount;
        EXPECT_TRUE(model::Insert(*tdb_.db, l, base::SystemClock().Now()));
        return l.ID;
    }
    // Level and balance are written by direct SQL, which lets a case set up states such as a
    // negative balance or level 0, meaning no level.
    uint64_t AddMember(std::string phone, uint64_t level, int64_t balance) {
        const uint64_t id = testing::InsertMember(*tdb_.db, std::move(phone));
        EXPECT_TRUE(tdb_.db->Exec("UPDATE `members` SET `level_id` = ?, `balance` = ? WHERE `id` = ?",
                                  {level, balance, id}));
        return id;
    }
    // Takes effect on the service already built, because both hold the same configuration object;
    // a case can flip it between two quotes.
    void EnableGifts(bool on) { config_.cfg->Set(infra::config::keys::PosGiftItemEnabled, on); }

    // A refused cart is recorded as a failure but does not stop the case: the caller gets an empty
    // pricing and its own comparisons go on against that. Each priced cart is also checked for
    // balance here, so cases need not do it themselves.
    BillPricing Priced(const BillCalculateRequest& in, const std::string& what) {
        auto p = svc_->Calculate(in);
        EXPECT_TRUE(p) << what << ": " << (p ? "" : p.error().Text());
        if (!p) return {};
        ExpectBalanced(*p, what);
        return *p;
    }
    // Gives the refusal's text, or "(priced)" when the cart went through, so that an unexpected
    // success shows up as a plain text mismatch.
    std::string Refusal(const BillCalculateRequest& in) {
        auto p = svc_->Calculate(in);
        return p ? "(priced)" : p.error().Text();
    }

    base::FakeClock clock_;
    testing::TempConfig config_;
    std::shared_ptr<repository::ConsumeItemRepository> items_;
    std::shared_ptr<repository::BillRepository> bills_;
    std::shared_ptr<GiftGrantService> gifts_;
    std::shared_ptr<testing::FakeTimedServiceSource> timed_;
    std::shared_ptr<BillService> svc_;
    // Ids start at 0, which as a member id means a walk-in and as an item id means no item.
    uint64_t gold_ = 0, member_ = 0, a_ = 0, b_ = 0;
};

// The gift covers the single b_, so 2500 comes off first. The discount then touches only the two
// a_: 7600 at 8800 is 6688, which is 912 off. Adding the undiscounted timed fee of 4560 gives
// 11248, the reduction of 100 leaves 11148, and rounding down to a yuan drops 48 and leaves 11100.
// The balance of 50000 covers that, so no cash is due.
TEST_P(BillServiceTest, TheWorkedExample) {
    EnableGifts(true);
    testing::InsertGrant(*tdb_.db, member_, b_, 1, std::nullopt, LocalMidnight(2026, 1, 1));
    const uint64_t service = testing::InsertEndedTimedService(*tdb_.db, member_, 4560);

    BillCalculateRequest in{member_, {{a_, 2, std::nullopt}, {b_, 1, std::nullopt}}, {service}, 0, 100,
                         model::RoundingType("yuan")};
    BillPricing p = Priced(in, "worked example");
    EXPECT_EQ(p.DiscountRate, 8800);
    EXPECT_EQ(p.GiftDeductAmt, 2500);
    EXPECT_EQ(p.DiscountAmt, 912);
    EXPECT_EQ(p.ReductionAmt, 100);
    EXPECT_EQ(p.RoundingAmt, 48);
    EXPECT_EQ(p.PaidAmount, 11100);
    EXPECT_EQ(p.TotalAmount, 14660);
    EXPECT_EQ(p.GiftItems, (std::vector<model::GiftLine>{{b_, 1, 2500}}));
    EXPECT_EQ(p.MemberBalance, 50000);
    EXPECT_EQ(p.BalancePay, 11100);
    EXPECT_EQ(p.CashPay, 0);

    // The same cart is quoted again to look at its lines, which the pricing does not list. Timed
    // services follow the items, so the fee sits at index 2, and the gift allocation points at
    // index 1, where b_ is.
    auto cart = svc_->quoteCart(member_, in.Items, 0, in.TimedServiceIDs);
    ASSERT_TRUE(cart);
    ASSERT_EQ(cart->items.size(), 3u);
    EXPECT_EQ(cart->items[1].GiftTimes, 1);
    const model::BillItem& timedLine = cart->items[2];
    EXPECT_EQ(timedLine.ItemName, "台球");
    EXPECT_EQ(timedLine.PriceType, model::PriceType::kTimed);
    EXPECT_EQ(timedLine.SourceType, model::BillItemSource::kTimedService);
    EXPECT_EQ(timedLine.SourceID, service);
    EXPECT_EQ(timedLine.SourceDesc, "计时服务 #" + std::to_string(service) + " · 1号桌 · 时长 30 分");
    EXPECT_EQ(cart->timedSettlements, (std::vector<BillTimedSettlement>{{service, 4560}}));
    ASSERT_EQ(cart->giftAllocs.size(), 1u);
    EXPECT_EQ(cart->giftAllocs[0].ItemIndex, 1);
}

// A quantity below 1 counts as 1, so the three lines of a_ with 2, 0 and -1 become 2 + 1 + 1 = 4.
// The b_ line came first and stays first.
TEST_P(BillServiceTest, LinesOfOneItemMergeAtTheFirstPositionAndItemZeroIsDropped) {
    auto cart = svc_->quoteCart(
        0, {{b_, 1, std::nullopt}, {a_, 2, std::nullopt}, {0, 5, std::nullopt}, {a_, 0, std::nullopt}, {a_, -1, std::nullopt}},
        0, {});
    ASSERT_TRUE(cart) << cart.error().Text();
    ASSERT_EQ(cart->items.size(), 2u);
    EXPECT_EQ(cart->items[0].ConsumeItemID, b_);
    EXPECT_EQ(cart->items[1].ConsumeItemID, a_);
    EXPECT_EQ(cart->items[1].Quantity, 4);
    EXPECT_EQ(cart->items[1].UnitPrice, 4000) << "a walk-in pays the normal price";
    EXPECT_EQ(cart->items[1].PriceType, model::PriceType::kNormal);
    EXPECT_EQ(cart->grossBase, 3000 + 4 * 4000);

    // Dropping item 0 leaves no lines, yet the request is not treated as one without items: it
    // prices at 0 instead of asking for an amount.
    BillPricing zero = Priced({0, {{0, 1, std::nullopt}}, {}, 0, 0}, "only item 0");
    EXPECT_EQ(zero.TotalAmount, 0);
    EXPECT_EQ(zero.PaidAmount, 0);
}

// Values outside the range fall back to the full rate rather than failing: 0 and 10001 both price
// at 10000. At the lower edge a rate of 1 makes 3800 * 1 / 10000 come to 0 in whole fen, so the
// discount is the full 3800.
TEST_P(BillServiceTest, OnlyALevelDiscountFrom1To10000Applies) {
    struct Case {
        int64_t discount;
        int64_t rate;
    };
    const Case cases[] = {{0, 10000}, {10001, 10000}, {10000, 10000}, {1, 1}, {8800, 8800}};
    int n = 0;
    for (const auto& c : cases) {
        const uint64_t level = AddLevel("等级" + std::to_string(++n), c.discount);
        // The counter gives each case its own phone number and level name within the one database.
        const uint64_t m = AddMember("1390000000" + std::to_string(n), level, 0);
        BillPricing p = Priced({m, {{a_, 1, std::nullopt}}, {}, 0, 0}, "discount " + std::to_string(c.discount));
        EXPECT_EQ(p.DiscountRate, c.rate) << c.discount;
        EXPECT_EQ(p.DiscountAmt, 3800 - 3800 * c.rate / 10000) << c.discount;
    }
    const uint64_t noLevel = AddMember("13700000000", 0, 0);
    EXPECT_EQ(Priced({noLevel, {{a_, 1, std::nullopt}}, {}, 0, 0}, "no level").DiscountRate, 10000);
}

// The member here has the gold level, so a rate of 10000 shows that the discount was withheld and
// not merely absent. Beside a line the custom amount of 5000 is dropped and the walk-in price of
// 4000 stands. With neither lines nor timed services, an amount of 0 or less is refused.
TEST_P(BillServiceTest, ACustomAmountGetsNoDiscountAndIsIgnoredBesideItems) {
    BillPricing custom = Priced({member_, {}, {}, 5000, 0}, "custom");
    EXPECT_EQ(custom.DiscountRate, 10000);
    EXPECT_EQ(custom.PaidAmount, 5000);
    EXPECT_EQ(Priced({0, {{a_, 1, std::nullopt}}, {}, 5000, 0}, "items win").TotalAmount, 4000);

    EXPECT_EQ(Refusal({0, {}, {}, 0, 0}), "无服务项目结账须填写应付金额");
    EXPECT_EQ(Refusal({0, {}, {}, -5, 0}), "无服务项目结账须填写应付金额");
    const uint64_t service = testing::InsertEndedTimedService(*tdb_.db, member_, 4560);
    EXPECT_EQ(Refusal({member_, {}, {service}, 5000, 0}), "自定义金额结账不能同时结算计时服务");
}

// The grant of 5 covers both units, 2 * 3800 = 7600, so no item amount is left to discount. The
// gold member's rate is then reported as 10000 instead of 8800, and the timed fee of 1000 is what
// remains to pay.
TEST_P(BillServiceTest, ACartWhollyCoveredByGiftsIsPricedAtTheFullRate) {
    EnableGifts(true);
    testing::InsertGrant(*tdb_.db, member_, a_, 5, std::nullopt, LocalMidnight(2026, 1, 1));
    const uint64_t service = testing::InsertEndedTimedService(*tdb_.db, member_, 1000);
    BillPricing p = Priced({member_, {{a_, 2, std::nullopt}}, {service}, 0, 0}, "all gift");
    EXPECT_EQ(p.DiscountRate, 10000);
    EXPECT_EQ(p.DiscountAmt, 0);
    EXPECT_EQ(p.GiftDeductAmt, 7600);
    EXPECT_EQ(p.PaidAmount, 1000);
}

// The optional third value of a line is how many gift uses it asks for, and leaving it out asks
// for as many as possible. Lines of one item are merged first: 1 and 3 give 3, while 1 and no
// choice give the whole merged quantity of 6. The grant of 9 exceeds that quantity, so the request
// and not the supply sets the result.
TEST_P(BillServiceTest, GiftRequestsOfRepeatedItemsTakeTheLargestUnlessOneAsksForAll) {
    testing::InsertGrant(*tdb_.db, member_, a_, 9, std::nullopt, LocalMidnight(2026, 1, 1));
    struct Case {
        const char* name;
        bool enabled;
        uint64_t member;
        std::vector<BillCheckoutItemInput> lines;
        int64_t uses;
    };
    const Case cases[] = {
        {"1 and 3", true, member_, {{a_, 3, 1}, {a_, 3, 3}}, 3},
        {"1 and no choice", true, member_, {{a_, 3, 1}, {a_, 3, std::nullopt}}, 6},
        {"0 and 0", true, member_, {{a_, 3, 0}, {a_, 3, 0}}, 0},
        {"a negative choice is none", true, member_, {{a_, 3, -4}}, 0},
        {"switch off", false, member_, {{a_, 3, std::nullopt}}, 0},
    };
    for (const auto& c : cases) {
        EnableGifts(c.enabled);
        auto cart = svc_->quoteCart(c.member, c.lines, 0, {});
        ASSERT_TRUE(cart) << c.name;
        EXPECT_EQ(cart->items.at(0).GiftTimes, c.uses) << c.name;
        EXPECT_EQ(cart->giftDeductAmt, c.uses * 3800) << c.name;
    }
    // Gifts are switched back on because the last case left them off; otherwise the walk-in's zero
    // would prove nothing about walk-ins.
    EnableGifts(true);
    auto walkIn = svc_->quoteCart(0, {{a_, 3, std::nullopt}}, 0, {});
    ASSERT_TRUE(walkIn);
    EXPECT_EQ(walkIn->giftDeductAmt, 0);
}

// The first unusable line in request order decides the message, which is why the deleted and the
// disabled item swap places between the two carts.
TEST_P(BillServiceTest, ItemsMustBeLiveAndEnabled) {
    const uint64_t off = testing::InsertItem(*tdb_.db, "停用", 100, 100, false);
    const uint64_t gone = testing::InsertItem(*tdb_.db, "删除", 100, 100);
    ASSERT_TRUE(model::SoftDeleteByID<model::ConsumeItem>(*tdb_.db, gone, base::SystemClock().Now()));
    EXPECT_EQ(Refusal({0, {{a_, 1, std::nullopt}, {gone, 1, std::nullopt}, {off, 1, std::nullopt}}, {}, 0, 0}),
              "消费项目不存在");
    EXPECT_EQ(Refusal({0, {{off, 1, std::nullopt}, {gone, 1, std::nullopt}}, {}, 0, 0}),
              "所选消费项目已停用，不可用于结账");
    EXPECT_EQ(Refusal({member_ + 100, {{a_, 1, std::nullopt}}, {}, 0, 0}), "会员不存在");
    // A deleted member is refused like an id that never existed.
    testing::DeleteMember(*tdb_.db, member_);
    EXPECT_EQ(Refusal({member_, {{a_, 1, std::nullopt}}, {}, 0, 0}), "会员不存在");
}

// One service fit to settle is set beside several that each break a single rule: another member's,
// still running, already settled, no fee, or an initial fee of 2100 that no longer agrees with the
// final 2000.
TEST_P(BillServiceTest, TimedServicesMustBeTheMembersEndedAndUnsettledAtTheirFrozenAmount) {
    const uint64_t ok = testing::InsertEndedTimedService(*tdb_.db, member_, 2000);
    const uint64_t other = AddMember("13600000000", 0, 0);
    const uint64_t others = testing::InsertEndedTimedService(*tdb_.db, other, 2000);
    const uint64_t running = testing::InsertEndedTimedService(
        *tdb_.db, member_, 2000, 60, [](model::TimedService& s) { s.Status = model::TimedServiceStatus("running"); });
    const uint64_t settled = testing::InsertEndedTimedService(*tdb_.db, member_, 2000, 60, [](model::TimedService& s) {
        s.SettleStatus = model::TimedSettleStatus(model::TimedSettleStatus::kSettled);
    });
    const uint64_t free = testing::InsertEndedTimedService(*tdb_.db, member_, 0);
    const uint64_t drifted = testing::InsertEndedTimedService(
        *tdb_.db, member_, 2000, 60, [](model::TimedService& s) { s.InitialFee = 2100; });

    // A repeated id is charged once and a 0 beside a real id is skipped, so the total is 2000 and
    // not 4000.
    BillPricing once = Priced({member_, {}, {ok, ok, 0}, 0, 0}, "repeats");
    EXPECT_EQ(once.TotalAmount, 2000);
    EXPECT_EQ(once.DiscountRate, 10000) << "timed lines are never discounted";

    const std::string refused = "计时服务不可结算，请刷新后重试";
    // Each unfit id is sent along with the good one, so the refusal also shows that one bad
    // service fails the whole cart instead of being left out.
    for (uint64_t id : {others, running, settled, free, drifted, ok + 1000}) {
        EXPECT_EQ(Refusal({member_, {}, {ok, id}, 0, 0}), refused) << id;
    }
    EXPECT_EQ(Refusal({member_, {}, {0, 0}, 0, 0}), refused) << "only zeros";
    EXPECT_EQ(Refusal({0, {{a_, 1, std::nullopt}}, {ok}, 0, 0}), "计时服务必须关联会员，散客不可结算");
    // The limit counts ids as sent, before repeats are merged: 101 copies of one id are refused
    // although they name a single service, and 100 copies pass.
    EXPECT_EQ(Refusal({member_, {}, std::vector<uint64_t>(101, ok), 0, 0}), "单笔账单结算的计时服务数量超出上限");
    EXPECT_TRUE(svc_->Calculate({member_, {}, std::vector<uint64_t>(100, ok), 0, 0}));

    // Without the timed-services area nothing can be settled.
    svc_ = Build(repository::NewAbsentTimedServiceSource());
    EXPECT_EQ(Refusal({member_, {}, {ok}, 0, 0}), refused);
}

// The balance part is the smaller of balance and payable and never falls below 0; cash takes the
// rest. A balance of 1000 against 3800 gives 1000 and 2800, while -2500 is still reported as the
// balance but gives 0 and 3800.
TEST_P(BillServiceTest, TheSuggestedBalancePartNeverExceedsWhatTheMemberHas) {
    struct Case {
        int64_t balance;
        int64_t balancePay;
    };
    const Case cases[] = {{50000, 3800}, {1000, 1000}, {0, 0}, {-2500, 0}};
    int n = 0;
    for (const auto& c : cases) {
        const uint64_t m = AddMember("1350000000" + std::to_string(++n), 0, c.balance);
        BillPricing p = Priced({m, {{a_, 1, std::nullopt}}, {}, 0, 0}, "balance " + std::to_string(c.balance));
        EXPECT_EQ(p.MemberBalance, c.balance);
        EXPECT_EQ(p.BalancePay, c.balancePay) << c.balance;
        EXPECT_EQ(p.CashPay, 3800 - c.balancePay) << c.balance;
    }
    BillPricing walkIn = Priced({0, {{a_, 1, std::nullopt}}, {}, 0, 0}, "walk-in");
    EXPECT_EQ(walkIn.BalancePay, 0);
    EXPECT_EQ(walkIn.CashPay, 4000);
}

TEST_P(BillServiceTest, AmountsOutOfRangeFailTheWholePricing) {
    // Twice this value is the maximum less 1 and still fits, while three times overflows. The
    // carts below use that to reach different sums.
    const int64_t huge = std::numeric_limits<int64_t>::max() / 2;
    const uint64_t dear = testing::InsertItem(*tdb_.db, "天价", huge, huge);
    EXPECT_EQ(Refusal({0, {{dear, 3, std::nullopt}}, {}, 0, 0}), "金额超出可处理范围");
    // The merged two units just fit; it is adding the 4000 of a_ that goes over.
    EXPECT_EQ(Refusal({0, {{dear, 1, std::nullopt}, {dear, 1, std::nullopt}, {a_, 1, std::nullopt}}, {}, 0, 0}),
              "金额超出可处理范围");
    EXPECT_EQ(Refusal({0, {{a_, std::numeric_limits<int64_t>::max(), std::nullopt}}, {}, 0, 0}),
              "金额超出可处理范围");
    // The line amount of two units fits, but multiplying it by the rate of 8800 before dividing by
    // 10000 does not.
    EXPECT_EQ(Refusal({member_, {{dear, 2, std::nullopt}}, {}, 0, 0}), "金额超出可处理范围")
        << "the discount's product";
}

// An unknown id comes back as an error with a message, not as an empty result.
TEST_P(BillServiceTest, BillsAreFoundByIDOrReportedMissing) {
    model::Bill b;
    b.AdminID = 1;
    ASSERT_TRUE(model::Insert(*tdb_.db, b, base::SystemClock().Now()));
    auto found = svc_->GetByID(b.ID);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ID, b.ID);
    auto missing = svc_->GetByID(b.ID + 1);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().Text(), "账单不存在");
    auto page = svc_->List({});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Total, 1);
}

// The first save uses the worked example's cart with a_ split over two lines, so the merged order
// must again come to 11100. The later saves reuse its id and switch it from a member's cart to a
// walk-in's, then to a bare amount, to show that old content is replaced and not added to.
TEST_P(BillServiceTest, AHeldOrderKeepsTheMergedLinesTheTimedServicesAndTheEstimate) {
    EnableGifts(true);
    testing::InsertGrant(*tdb_.db, member_, b_, 1, std::nullopt, LocalMidnight(2026, 1, 1));
    const uint64_t service = testing::InsertEndedTimedService(*tdb_.db, member_, 4560);
    const PendingOrderSaveRequest in =
        Held(0, {member_, {{a_, 1, std::nullopt}, {b_, 1, std::nullopt}, {a_, 1, std::nullopt}}, {service}, 0, 100,
                 model::RoundingType("yuan")});
    auto saved = svc_->SavePendingOrder(in, 2, "小王");
    ASSERT_TRUE(saved) << saved.error().Text();
    EXPECT_EQ(saved->Mode, model::PendingOrderMode::kItems);
    EXPECT_EQ(saved->MemberName, "测试会员");
    ASSERT_EQ(saved->Items.size(), 2u);
    EXPECT_EQ(std::tie(saved->Items[0].ItemID, saved->Items[0].ItemName, saved->Items[0].Quantity),
              std::tuple(a_, "洗车", 2));
    EXPECT_EQ(std::tie(saved->Items[1].ItemID, saved->Items[1].ItemName, saved->Items[1].Quantity),
              std::tuple(b_, "打蜡", 1));
    EXPECT_EQ(saved->TimedServiceIDs, (std::vector<uint64_t>{service}));
    EXPECT_EQ(saved->EstimatedAmount, 11100) << "net of the gift use, which is not kept";
    EXPECT_EQ(saved->RoundingType, model::RoundingType::kYuan);
    EXPECT_EQ(saved->AdminName, "小王");

    // Another till saves it again: the content changes, the holder stays.
    const PendingOrderSaveRequest lines = Held(saved->ID, {0, {{b_, 2, std::nullopt}}, {}, 9999, 0});
    auto resaved = svc_->SavePendingOrder(lines, 3, "小李");
    ASSERT_TRUE(resaved) << resaved.error().Text();
    EXPECT_EQ(resaved->Mode, model::PendingOrderMode::kItems);
    EXPECT_EQ(resaved->TotalAmount, 0) << "a total sent beside lines is not kept";
    EXPECT_EQ(resaved->EstimatedAmount, 6000);
    EXPECT_EQ(resaved->MemberName, "");
    EXPECT_TRUE(resaved->TimedServiceIDs.empty());
    // The holder is read from the stored row as well as from the answer, since the re-save was
    // sent by admin 3.
    EXPECT_EQ(bills_->FindPendingOrderByID(saved->ID)->AdminID, 2u);
    EXPECT_EQ(resaved->AdminName, "小王");

    // An unknown rounding is stored as fen, and with no lines the sent total of 5000 is now kept.
    const PendingOrderSaveRequest amount =
        Held(saved->ID, {0, {}, {}, 5000, 0, model::RoundingType("whatever")});
    auto byAmount = svc_->SavePendingOrder(amount, 3, "小李");
    ASSERT_TRUE(byAmount) << byAmount.error().Text();
    EXPECT_EQ(byAmount->Mode, model::PendingOrderMode::kAmount);
    EXPECT_EQ(byAmount->TotalAmount, 5000);
    EXPECT_EQ(byAmount->EstimatedAmount, 5000);
    EXPECT_EQ(byAmount->RoundingType, model::RoundingType::kFen);
    EXPECT_TRUE(byAmount->Items.empty());
    ASSERT_TRUE(svc_->SavePendingOrder(amount, 3, "小李")) << "an unchanged re-save";

    auto list = svc_->ListPendingOrders();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);

    // A cart that cannot be priced saves nothing.
    auto refused = svc_->SavePendingOrder(Held(0, {}), 2, "小王");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().Text(), "无服务项目结账须填写应付金额");
    ASSERT_EQ(svc_->ListPendingOrders()->size(), 1u);
}

// Cancelling ends the pending state, after which the id behaves like one that was never used: a
// save and a second cancel each give the same message for both.
TEST_P(BillServiceTest, AHeldOrderThatIsNoLongerPendingCannotBeSavedOrCancelled) {
    auto held = svc_->SavePendingOrder(Held(0, {0, {}, {}, 5000, 0}), 2, "小王");
    ASSERT_TRUE(held);
    ASSERT_TRUE(svc_->CancelPendingOrder(held->ID, 2));
    auto save = svc_->SavePendingOrder(Held(held->ID, {0, {}, {}, 6000, 0}), 2, "小王");
    ASSERT_FALSE(save);
    EXPECT_EQ(save.error().Text(), "该挂单已结账或已取消，无法修改");
    auto cancel = svc_->CancelPendingOrder(held->ID, 2);
    ASSERT_FALSE(cancel);
    EXPECT_EQ(cancel.error().Text(), "挂单不存在或已取消");
    EXPECT_EQ(svc_->CancelPendingOrder(held->ID + 50, 2).error().Text(), "挂单不存在或已取消");
    EXPECT_EQ(svc_->SavePendingOrder(Held(held->ID + 50, {0, {}, {}, 6000, 0}), 2, "小王").error().Text(),
              "该挂单已结账或已取消，无法修改");
}

// Cases written with TEST_P run only once instantiated. The TEST cases below take no engine and
// stand outside this.
TL_INSTANTIATE_FOR_ENGINES(BillServiceTest);

// The pricing figures alone, over hand-made carts.
BillCart Cart(int64_t discountBase, int64_t nonDiscount, int64_t rate = kFullRate) {
    BillCart c;
    c.grossBase = c.discountBase = discountBase;
    c.nonDiscountBase = nonDiscount;
    c.totalAmount = discountBase + nonDiscount;
    c.rate = rate;
    return c;
}

// The order of steps shows in the figures: discount, then the undiscounted part, then the
// reduction, then rounding down. A reduction must stay below the payable amount, so 1000 off 1000
// is refused, while 999 leaves 1 fen, which jiao rounding then drops to 0. Rounding may thus reach
// 0 where a reduction may not. For the fraction, 9990 * 8800 / 10000 is 8791.2 and becomes 8791.
TEST(ComputePricing, ReductionAndRoundingEdges) {
    struct Case {
        const char* name;
        BillCart cart;
        int64_t reduction;
        const char* rounding;
        int64_t paid;      // -1: refused
        int64_t rounded;
        const char* type;
    };
    const Case cases[] = {
        {"a reduction equal to the payable amount", Cart(1000, 0), 1000, "jiao", -1, 0, ""},
        {"one fen below it", Cart(1000, 0), 999, "jiao", 0, 1, "jiao"},
        {"a negative reduction", Cart(1000, 0), -1, "fen", -1, 0, ""},
        {"a reduction of nothing payable", Cart(0, 0), 1, "fen", -1, 0, ""},
        {"ten rounds a 900 fen bill to 0", Cart(900, 0), 0, "ten", 0, 900, "ten"},
        {"yuan", Cart(12345, 0), 0, "yuan", 12300, 45, "yuan"},
        {"an unknown rounding is fen", Cart(12345, 0), 0, "TEN", 12345, 0, "fen"},
        {"the discount drops the fraction of a fen", Cart(9990, 0, 8800), 0, "", 8791, 0, "fen"},
        {"timed lines are not discounted", Cart(1000, 555, 5000), 0, "fen", 1055, 0, "fen"},
    };
    for (const auto& c : cases) {
        auto p = computePricing(c.cart, c.reduction, c.rounding);
        if (c.paid < 0) {
            ASSERT_FALSE(p) << c.name;
            EXPECT_EQ(p.error().Text(), "减免金额不能大于或等于折后应付金额") << c.name;
            continue;
        }
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->PaidAmount, c.paid) << c.name;
        EXPECT_EQ(p->RoundingAmt, c.rounded) << c.name;
        EXPECT_EQ(p->RoundingType.str(), c.type) << c.name;
        BillPricing split = *p;
        // The split is filled in by hand as all cash, so the check that matters here is the sum of
        // the deductions.
        split.CashPay = split.PaidAmount;
        ExpectBalanced(split, c.name);
    }
}

// A zero part in the middle is left out too: 7205 is 2 hours and 5 seconds with no minutes named.
// Zero and negative durations still give a text, "0 秒".
TEST(TimedDurationText, NamesOnlyTheNonZeroParts) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 秒"}, {-5, "0 秒"}, {30, "30 秒"}, {60, "1 分"}, {3725, "1 小时 2 分 5 秒"}, {7205, "2 小时 5 秒"},
        {3600, "1 小时"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(timedDurationText(seconds), text) << seconds;
}

// With no table the text says so, and with no end time the last part is left out. The end is cut
// to the minute, not rounded: 14:07:59 reads 14:07.
TEST(TimedServiceSourceDesc, NamesTheTableTheDurationAndTheLocalEndAndStaysWithin255Characters) {
    model::TimedService s;
    s.ID = 12;
    s.FinalSeconds = 30;
    EXPECT_EQ(timedServiceSourceDesc(s), "计时服务 #12 · 未分配桌台 · 时长 30 秒");
    EXPECT_EQ(s.DisplayName(), "计时服务 #12");
    s.TableName = "A1";
    s.EndedAt = LocalMidnight(2026, 3, 5) + 14h + 7min + 59s;
    EXPECT_EQ(timedServiceSourceDesc(s), "计时服务 #12 · A1 · 时长 30 秒 · 结束 2026-03-05 14:07");

    s.TableName = std::string(300, 'x');
    // Three one-byte characters give way to one of three bytes, so the name is 300 bytes but 298
    // characters. A limit counted in bytes would give fewer than 255 characters here. The text
    // before the name takes 11, which leaves 244 for the name and nothing for the duration or the
    // end.
    s.TableName.replace(0, 3, "桌");  // a three-byte character first
    const std::string cut = timedServiceSourceDesc(s);
    EXPECT_EQ(infra::validator::checks::CharCount(cut), 255u);
    EXPECT_EQ(cut.rfind("计时服务 #12 · 桌", 0), 0u);
}

}  // namespace
}  // namespace tellam::service
