// A long random walk through recharges, withdrawals, checkouts and after-sales on one
// shop, with the money and usage invariants checked after every step. The walk is seeded:
// the seed is printed, and TELLAM_BILL_SEQUENCE_SEED replays a run.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "base/clock.h"
#include "infra/config/keys.h"
#include "model/bill_item_gift.h"
#include "model/dates.h"
#include "model/gift_grant.h"
#include "model/pending_order.h"
#include "model/point_record.h"
#include "model/recharge.h"
#include "model/record_store.h"
#include "model/times_card.h"
#include "model/times_card_rules.h"
#include "model/withdrawal.h"
#include "service/bill/bill_service.h"
#include "service/recharge/recharge_service.h"
#include "service/timescard/times_card_service.h"
#include "service/withdrawal/withdrawal_service.h"
#include "testing/bill_rows.h"
#include "testing/gift_rows.h"
#include "testing/ledger_invariants.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/recharge_rows.h"
#include "testing/temp_config.h"
#include "testing/timed_services_fake.h"
#include "testing/times_card_rows.h"

namespace tellam::service {
namespace {

using model::Bill;
using model::TimePoint;
using namespace std::chrono_literals;

// The walk's length when nothing goes wrong. The test loop stops sooner, after the first step that
// records a failure.
constexpr int kSteps = 160;
// Used in two ways: as the fallback when a window setting is out of range, and as the starting
// value of cancelHours_ and refundHours_. SetUp writes no window setting, so these must equal the
// services' own defaults or the first forecasts go wrong.
constexpr int64_t kCancelDefaultHours = 24, kRefundDefaultHours = 48;
// The recharge the seeded gift grants name: one the run never reaches.
constexpr uint64_t kOlderRecharge = 1'000'000;

// An unset or empty variable means a fresh seed. Otherwise the text is read as a decimal number of
// up to 64 bits, the same form in which SetUp prints it.
uint64_t SequenceSeed() {
    if (const char* v = std::getenv("TELLAM_BILL_SEQUENCE_SEED"); v != nullptr && *v != '\0') {
        return std::strtoull(v, nullptr, 10);
    }
    return std::random_device{}();
}

// A setting counts only from 1 to 720 hours, both ends included. ChangeWindows draws values
// outside on purpose: a refund setting of 721 gives 48 here, and a cancel setting of 0 or 1000
// gives 24.
int64_t EffectiveHours(int64_t setting, int64_t fallback) { return setting >= 1 && setting <= 720 ? setting : fallback; }

// What a refused operation must leave as it was.
struct Snapshot {
    // Row counts and sums over the whole shop, cheap enough to take around each refused call.
    // Soft-deleted bills stay within bills and are counted again in deleted, so a delete shows as
    // a change in deleted alone.
    int64_t bills = 0, deleted = 0, normal = 0, trades = 0, balances = 0, giftUses = 0, pending = 0;
    int64_t recharges = 0, normalRecharges = 0, points = 0, grants = 0, withdrawals = 0;
    bool operator==(const Snapshot&) const = default;
};

// Lets gtest print both snapshots by name when the comparison in Expect fails, so the count that
// moved can be read from the failure text.
std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
    return os << "{bills " << s.bills << ", deleted " << s.deleted << ", normal " << s.normal << ", trades "
              << s.trades << ", balances " << s.balances << ", gift uses " << s.giftUses << ", pending "
              << s.pending << ", recharges " << s.recharges << " (" << s.normalRecharges << " normal), points " << s.points
              << ", grants " << s.grants << ", withdrawals " << s.withdrawals << "}";
}

// The price is kept in fen beside the id because CardCheckout works out the expected bill total
// from it without another read.
struct Item {
    uint64_t id;
    int64_t memberPrice;
};

// Apart from Calculate's price, a step forecasts its result from stored rows and the remembered
// settings before it calls the service. It then takes a Snapshot, makes the call and hands both to
// Expect. The fixture keeps ids rather than copies of bills or balances, so a forecast rests on
// what the database holds at that moment.
class BillSequenceTest : public testing::MigratedDatabaseTest {
protected:
    // The generator must be seeded and the clock set before SeedShop runs, since SeedShop draws
    // from the one and dates its rows by the other. Without a ready database nothing further is
    // built.
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        seed_ = SequenceSeed();
        rng_.seed(seed_);
        std::cout << "[   SEED   ] " << seed_ << " (replay with TELLAM_BILL_SEQUENCE_SEED=" << seed_ << ")\n";
        RecordProperty("seed", std::to_string(seed_));

        // Nine in the morning, local time, on a fixed day. Cards and grants are dated in days from
        // here, and PassTime carries the clock over midnight so that they start and run out during
        // the walk.
        clock_.Set(model::LocalMidnight(2026, 3, 10) + 9h);
        config_.cfg->Set(infra::config::keys::PosGiftItemEnabled, true);
        auto items = repository::NewConsumeItemRepository(tdb_.db, clock_);
        // Kept as a member because PendingStatus and CheckInvariants read through it directly,
        // beside its use inside the bill service.
        bills_ = repository::NewBillRepository(tdb_.db, clock_);
        auto gifts = NewGiftGrantService(repository::NewGiftGrantRepository(tdb_.db, clock_), items, config_.cfg, clock_);
        svc_ = NewBillService(bills_, repository::NewMemberRepository(tdb_.db, clock_), items,
                              std::make_shared<testing::FakeTimedServiceSource>(tdb_.db),
                              repository::NewEmployeeRepository(tdb_.db, base::SystemClock()), gifts, config_.cfg, clock_);
        recharges_ = testing::NewRechargeStack(tdb_.db, clock_, config_.cfg);
        withdrawals_ = NewWithdrawalService(repository::NewWithdrawalRepository(tdb_.db, clock_),
                                            repository::NewMemberRepository(tdb_.db, clock_));
        SeedShop();
    }

    platform::sql::DB& db() { return *tdb_.db; }
    // Both ends are included. The random choices of the walk pass through here, so one added or
    // dropped draw shifts all later ones. The distribution's algorithm is left to the standard
    // library, so a seed may play differently under another one.
    int64_t Pick(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng_); }
    // The draw is 0 to 99, so 25 accepts 0 to 24; a percent of 0 is never true and 100 always is.
    bool Chance(int percent) { return Pick(0, 99) < percent; }
    template <class T>
    const T& OneOf(const std::vector<T>& v) {
        // The vector must not be empty, as the range would then be 0 to -1; steps that draw from
        // lists filled during the run check that first. The result refers into the vector, so a
        // caller passing a temporary must copy the value within the same expression.
        return v[static_cast<size_t>(Pick(0, static_cast<int64_t>(v.size()) - 1))];
    }
    TimePoint Today() { return model::Today(clock_); }

    // The order matters: items must exist before grants and cards can name them, and members
    // before anything that belongs to them.
    void SeedShop() {
        const TimePoint now = clock_.Now();
        for (int i = 0; i < 3; ++i) {
            const uint64_t m = testing::InsertMember(db(), "1390000000" + std::to_string(i), 0, "会员" + std::to_string(i));
            members_.push_back(m);
            // About one member in five starts with no recharge, which makes balance shortages
            // likely early on. The others start with 5000 to 50000 fen in whole yuan.
            if (Chance(80)) testing::InsertRecharge(db(), m, Pick(50, 500) * 100, now - 1h);
        }
        const std::vector<std::tuple<std::string, int64_t, int64_t>> catalogue = {
            {"洗车", 4000, 3800}, {"打蜡", 3000, 2500}, {"内饰清洁", 1500, 1500}, {"玻璃水", 990, 880}};
        for (const auto& [name, normal, member] : catalogue) {
            items_.push_back({testing::InsertItem(db(), name, normal, member), member});
        }
        for (uint64_t m : members_) {
            for (int g = 0; g < 2; ++g) {
                std::optional<TimePoint> expire;
                // Zero days means the day the run begins, so some grants lapse at an early change
                // of day while those without a date stay for the whole walk.
                if (Chance(50)) expire = Today() + std::chrono::days(Pick(0, 2));
                // The grants stand for gifts of recharges older than the run; one
                // the run makes must not find them as its own.
                testing::InsertGrant(db(), m, OneOf(items_).id, Pick(1, 4), expire, now - 1h, kOlderRecharge);
            }
            // Started yesterday and ending one to three days ahead, so the card is usable at first
            // and may expire as time passes.
            AddCard(m, Today() - 24h, Today() + std::chrono::days(Pick(1, 3)));
        }
        // Recharge picks a pack by its position, 0 to 2, so these three must stay in place. The
        // second takes no money and gives 800; the third is disabled and serves to draw a refusal.
        packs_ = {testing::InsertPack(db(), "充100送15", 10000, 1500), testing::InsertPack(db(), "纯赠送", 0, 800),
                  testing::InsertPack(db(), "停用套餐", 50000, 5000, false)};
        AddCard(members_.front(), Today() + 24h, std::nullopt);  // not started yet
    }

    // The card is read back after the insert, so the copy judged later by CheckUse holds what was
    // stored. The copy lives for the whole run, so its limits and dates are taken as fixed; its
    // uses are counted afresh from bills.
    void AddCard(uint64_t member, TimePoint start, std::optional<TimePoint> expire) {
        testing::TimesCardRow row;
        row.Of(member).Uses(Pick(3, 8)).From(model::NormalizeDate(start)).PerDay(Chance(50) ? 2 : 0);
        if (expire) row.Through(model::NormalizeDate(*expire));
        // About 30 percent of cards get no item list. The rest get two different items: with four
        // items, first 2 and offset 3 give (2 + 3) % 4 = 1, and an offset of 1 to 3 can't lead
        // back to the first. The draw of 0 to 3 relies on there being four items.
        if (!Chance(30)) {
            const size_t first = static_cast<size_t>(Pick(0, 3));
            const size_t second = (first + static_cast<size_t>(Pick(1, 3))) % items_.size();
            row.For({items_[first].id, items_[second].id});
        }
        const uint64_t id = testing::InsertTimesCard(db(), row);
        model::TimesCard card = model::FindByID<model::TimesCard>(db(), id).value().value();
        // Filled in separately because CardCheckout draws from this list for a card that isn't
        // open to all items.
        card.Items = model::Select<model::TimesCardItem>(db(), "`times_card_id` = ?", {id}).value();
        cards_.push_back(std::move(card));
    }

    // Lines are drawn independently, so the same item may come twice, and a line of quantity 1 may
    // ask for 2 gift uses. Such input is left in; BalanceCheckout takes its forecast for it from
    // Calculate.
    std::vector<BillCheckoutItemInput> RandomLines() {
        std::vector<BillCheckoutItemInput> lines;
        for (int64_t n = Pick(1, 3); n > 0; --n) {
            std::optional<int64_t> gift;
            if (const int64_t g = Pick(0, 3); g > 0) gift = g - 1;  // none said, 0, 1 or 2
            lines.push_back({OneOf(items_).id, Pick(1, 3), gift});
        }
        return lines;
    }

    // A query that fails records a test failure and yields -1, so the walk ends after that step.
    Snapshot Take() {
        auto count = [&](std::string_view sql, const platform::sql::Args& args = {}) {
            auto row = db().QueryRow(sql, args);
            EXPECT_TRUE(row && *row) << sql;
            return row && *row ? (*row)->Get<int64_t>(0) : -1;
        };
        Snapshot s;
        s.bills = count("SELECT COUNT(*) FROM `bills`");
        s.deleted = count("SELECT COUNT(*) FROM `bills` WHERE `deleted_at` IS NOT NULL");
        s.normal = count("SELECT COUNT(*) FROM `bills` WHERE `status` = ?", {"normal"});
        s.trades = count("SELECT COUNT(*) FROM `trades`");
        s.balances = count("SELECT COALESCE(SUM(`balance`), 0) FROM `members`");
        s.giftUses = count("SELECT COUNT(*) FROM `bill_item_gifts`");
        s.pending = count("SELECT COUNT(*) FROM `pending_orders` WHERE `status` = ?", {"pending"});
        s.recharges = count("SELECT COUNT(*) FROM `recharges`");
        s.normalRecharges = count("SELECT COUNT(*) FROM `recharges` WHERE `status` = ?", {"normal"});
        s.points = count("SELECT COALESCE(SUM(`points`), 0) FROM `members`");
        s.grants = count("SELECT COUNT(*) FROM `gift_grants` WHERE `status` = ?", {"normal"});
        s.withdrawals = count("SELECT COUNT(*) FROM `withdrawals`");
        return s;
    }

    // The outcome against the one foreseen (none: success). A refusal is
    // matched by identity or by its text, and must have written nothing.
    void Expect(const Status& got, const Error* want, const Snapshot& before) {
        // The tally key is the text of what_ up to " of", so "balance checkout of member 2" counts
        // under "balance checkout", and cancels of bills and of held orders share the row
        // "cancel". Callers must take the snapshot right before the call, since a write in between
        // would look like one made by the refusal.
        const std::string kind = what_.substr(0, what_.find(" of"));
        if (want == nullptr) {
            EXPECT_TRUE(got) << what_ << ": " << got.error().Text();
            if (got) ++tally_[kind].first;
            return;
        }
        ++tally_[kind].second;
        if (got) {
            ADD_FAILURE() << what_ << ": succeeded, expected \"" << want->Text() << "\"";
            return;
        }
        // The start of the text is enough for a match, so a message may carry details after the
        // fixed words.
        EXPECT_TRUE(got.error().Is(*want) || got.error().Text().starts_with(want->Text()))
            << what_ << ": got \"" << got.error().Text() << "\", expected \"" << want->Text() << "\"";
        EXPECT_EQ(Take(), before) << what_ << ": a refusal wrote something";
    }
    template <class T>
    static Status Plain(const Result<T>& r) {
        // Drops the value, so that results of different types can go through the one Expect.
        if (r) return Ok();
        return Fail(r.error());
    }

    std::optional<Bill> StoredBill(uint64_t id) {
        // Deleted bills are read too, because their ids stay in bills_made_ and later steps must
        // see DeletedAt to foresee ErrBillNotFound.
        auto b = model::FindByID<Bill>(db(), id, model::Scope::WithDeleted);
        EXPECT_TRUE(b) << "read bill " << id;
        return b ? *b : std::nullopt;
    }
    int64_t StoredBalance(uint64_t member) {
        return model::FindByID<model::Member>(db(), member).value().value().Balance;
    }
    // An order that can't be read gives an empty string, which callers treat like any other status
    // that isn't pending.
    std::string PendingStatus(uint64_t id) {
        auto order = bills_->FindPendingOrderByID(id);
        return order ? order->Status.str() : "";
    }
    // An id of 0 means the checkout names no held order, so there is nothing to refuse. Completed
    // and cancelled orders stay in pendings_, which is how this refusal comes up.
    const Error* PendingGone(uint64_t id) {
        return id != 0 && PendingStatus(id) != "pending" ? &ErrCheckoutPendingGone : nullptr;
    }

    // The steps.

    void BalanceCheckout() {
        // The price comes from Calculate instead of being worked out here, so this step also
        // checks that Calculate and Checkout agree. The payment is then varied around that price
        // and the outcome foreseen from it.
        const bool walkIn = Chance(20);
        BillCheckoutRequest in;
        in.MemberID = walkIn ? 0 : OneOf(members_);
        in.Items = RandomLines();
        in.ReductionAmt = Chance(25) ? Pick(0, 8) * 100 : 0;
        in.RoundingType = model::RoundingType(OneOf(std::vector<std::string>{"fen", "jiao", "yuan", "ten", ""}));
        if (!pendings_.empty() && Chance(25)) in.PendingOrderID = OneOf(pendings_);
        what_ = "balance checkout of member " + std::to_string(in.MemberID);

        auto priced = svc_->Calculate(in);
        // If the price is refused, a checkout with the same input must be refused for the same
        // reason. No payment has been filled in yet at this point.
        if (!priced) {
            const Error refusal = priced.error();
            const Snapshot before = Take();
            Expect(Plain(svc_->Checkout(in, 1)), &refusal, before);
            return;
        }
        const int64_t paid = priced->PaidAmount;
        // A walk-in has no balance to draw on and must pay the exact sum. One time in ten the cash
        // is one fen short; the test for paid > 0 keeps that from becoming -1.
        if (walkIn) {
            in.CashPay = paid > 0 && Chance(10) ? paid - 1 : paid;
        } else {
            // Four draws in ten test the edges and six split the sum at random. With 3800 to pay,
            // case 0 offers 3801 and is refused, while a random 1300 leaves 2500 for the balance.
            switch (Pick(0, 9)) {
                case 0: in.CashPay = paid + 1; break;
                case 1: in.CashPay = -1; break;
                case 2: in.CashPay = 0; break;
                case 3: in.CashPay = paid; break;
                default: in.CashPay = Pick(0, paid);
            }
        }
        in.PayChannel = model::PayChannel(
            Chance(5) ? "card" : OneOf(std::vector<std::string>{"cash", "wechat", "alipay", "bank", ""}));

        // The order of these branches is part of the forecast: with several things wrong, the
        // first one is the error expected. Cash of paid + 1 sent through "card" must fail on the
        // range, not the channel, and a held order is looked at last.
        const Error* want = nullptr;
        if (!walkIn && (in.CashPay < 0 || in.CashPay > paid)) {
            want = &ErrCashPayRange;
        } else if (walkIn && in.CashPay != paid) {
            want = &ErrWalkInCashMismatch;
        } else if (in.PayChannel == "card") {
            want = &ErrPayChannelInvalid;
        } else if (!walkIn && StoredBalance(in.MemberID) < paid - in.CashPay) {
            want = &ErrCheckoutBalanceShort;
        } else {
            want = PendingGone(in.PendingOrderID);
        }
        const Snapshot before = Take();
        auto bill = svc_->Checkout(in, 1);
        Expect(Plain(bill), want, before);
        // A refusal leaves nothing more to check, and an unforeseen success has already been
        // reported by Expect.
        if (!bill || want != nullptr) return;
        bills_made_.push_back(bill->ID);
        EXPECT_EQ(bill->PaidAmount, paid) << what_;
        EXPECT_EQ(bill->CashPay, in.CashPay) << what_;
        // With no cash paid the bill must store "cash" whatever was asked: "alipay" with a CashPay
        // of 0 becomes "cash". An empty channel does the same.
        const std::string channel = in.CashPay == 0 || in.PayChannel.empty() ? "cash" : in.PayChannel.str();
        EXPECT_EQ(bill->PayChannel.str(), channel) << what_;
    }

    void CardCheckout() {
        // The member drawn in one case of ten may still be the card's owner, so the forecast
        // compares ids and doesn't go by the draw.
        const model::TimesCard& card = OneOf(cards_);
        TimesCardCheckoutRequest in;
        in.MemberID = Chance(10) ? OneOf(members_) : card.MemberID;
        in.TimesCardID = card.ID;
        Item item = OneOf(items_);
        if (!card.AllItems && Chance(70)) {
            // Mostly an item the card is for, so that uses run out too.
            const uint64_t covered = OneOf(card.Items).ConsumeItemID;
            // The card knows only the id; the whole Item is copied so that the price matches it in
            // the amount check below.
            for (const auto& i : items_) {
                if (i.id == covered) item = i;
            }
        }
        in.ItemID = item.id;
        // A draw of 3 is over the daily limit of 2 that about half the cards have, even on a day
        // without uses.
        in.UseCount = Pick(1, 3);
        if (!pendings_.empty() && Chance(15)) in.PendingOrderID = OneOf(pendings_);
        what_ = "card checkout of " + std::to_string(in.UseCount) + " on card " + std::to_string(card.ID);

        // Ownership is judged first, then the card's own rules, then the held order. The use
        // counts come from stored bills through CardUses, not from the repository's count, which
        // CheckInvariants compares separately.
        const Error* want = nullptr;
        if (in.MemberID != card.MemberID) {
            want = &repository::ErrTimesCardNotFound;
        } else {
            const auto [total, today] = CardUses(card.ID);
            using Reason = model::TimesCardUnusableReason;
            const Reason why = model::CheckUse(card, Today(), in.ItemID, in.UseCount, total, today);
            if (why == Reason::kUsable) {
                want = PendingGone(in.PendingOrderID);
            } else if (why == Reason::kItemScope) {
                want = &ErrCardItemScope;
            } else if (why == Reason::kTotalExhausted) {
                want = &ErrCardTotalShort;
            } else if (why == Reason::kDailyLimit) {
                want = &ErrCardDailyShort;
            } else {
                want = &ErrTimesCardNotActive;  // not started or expired
            }
        }
        const Snapshot before = Take();
        auto bill = svc_->CheckoutWithTimesCard(in, 1);
        Expect(Plain(bill), want, before);
        if (!bill || want != nullptr) return;
        bills_made_.push_back(bill->ID);
        // A card use is billed at the member price and covered in full by the card: 2 uses at 3800
        // give a total and a card deduction of 7600.
        EXPECT_EQ(bill->TotalAmount, in.UseCount * item.memberPrice) << what_;
        EXPECT_EQ(bill->CardDeductAmt, bill->TotalAmount) << what_;
    }

    void Cancel() {
        if (bills_made_.empty()) return;
        // The list keeps cancelled, refunded and deleted bills, so repeated after-sales on one
        // bill come up by themselves. The state is judged before the age: an old bill that is
        // already cancelled must report the cancellation.
        const Bill b = StoredBill(OneOf(bills_made_)).value();
        what_ = "cancel of bill " + std::to_string(b.ID) + " (" + b.Status.str() + ")";
        const Error* want = nullptr;
        if (b.DeletedAt) {
            want = &ErrBillNotFound;
        } else if (b.Status == "refund") {
            want = &ErrBillRefundedNoCancel;
        } else if (b.Status == "canceled") {
            want = &ErrBillAlreadyCanceled;
        } else if (clock_.Now() - b.CreatedAt > std::chrono::hours(EffectiveHours(cancelHours_, kCancelDefaultHours))) {
            // The comparison is strict, so a bill exactly as old as the window may still be
            // cancelled. With a setting of 1, an age of 60 minutes passes and 61 is refused.
            want = &ErrCancelWindowPassed;
        }
        const Snapshot before = Take();
        Expect(Plain(svc_->Cancel({b.ID, "随机撤销"}, 1)), want, before);
    }

    void Refund() {
        if (bills_made_.empty()) return;
        const Bill b = StoredBill(OneOf(bills_made_)).value();
        // What the member's balance paid, as PaidAmount covers balance and cash together. A bill
        // of 3800 with 1300 in cash can return at most 2500 to the balance and 1300 in cash.
        const int64_t part = b.PaidAmount - b.CashPay;
        BillRefundRequest in{b.ID, 0, 0};
        // Case 0 asks for nothing, cases 1 and 2 go one fen over a limit, and case 3 hides a
        // negative amount in a sum of zero. The random case can also draw two zeros, so the
        // forecast looks at the amounts and not at the case.
        switch (Pick(0, 9)) {
            case 0: break;
            case 1: in.RefundBalance = part + 1; break;
            case 2: in.RefundCash = b.CashPay + 1; break;
            case 3: in.RefundBalance = -1, in.RefundCash = 1; break;
            default: in.RefundBalance = Pick(0, part), in.RefundCash = Pick(0, b.CashPay);
        }
        what_ = "refund of " + std::to_string(in.RefundBalance) + " + " + std::to_string(in.RefundCash) +
                " on bill " + std::to_string(b.ID) + " (" + b.Status.str() + ")";
        const Error* want = nullptr;
        if (b.DeletedAt) {
            want = &ErrBillNotFound;
        } else if (b.Status == "refund") {
            want = &ErrBillAlreadyRefunded;
        } else if (b.Status == "canceled") {
            want = &ErrBillCanceledNoRefund;
        } else if (clock_.Now() - b.CreatedAt > std::chrono::hours(EffectiveHours(refundHours_, kRefundDefaultHours))) {
            want = &ErrRefundWindowPassed;
        } else if (b.TimesCardID != 0) {
            // Judged before the amounts, so a card bill gives this error even for a request of
            // nothing, but after the window, so an old card bill reports the window.
            want = &ErrRefundCardBill;
        } else if (in.RefundBalance < 0 || in.RefundCash < 0 || (in.RefundBalance == 0 && in.RefundCash == 0)) {
            want = &ErrRefundAmountsEmpty;
        } else if (in.RefundBalance > part) {
            want = &ErrRefundBalanceTooLarge;
        } else if (in.RefundCash > b.CashPay) {
            want = &ErrRefundCashTooLarge;
        }
        const Snapshot before = Take();
        Expect(svc_->Refund(in, 1), want, before);
    }

    // Just a cancelled bill may be deleted. The id stays in the list, so a second delete of the
    // same bill is tried too and must report it as not found.
    void Delete() {
        if (bills_made_.empty()) return;
        const Bill b = StoredBill(OneOf(bills_made_)).value();
        what_ = "delete of bill " + std::to_string(b.ID) + " (" + b.Status.str() + ")";
        const Error* want = nullptr;
        if (b.DeletedAt) {
            want = &ErrBillNotFound;
        } else if (b.Status != "canceled") {
            want = &ErrDeleteNotCanceled;
        }
        const Snapshot before = Take();
        Expect(svc_->Delete(b.ID), want, before);
    }

    void HoldOrder() {
        // The first call has nothing to cancel and so saves an order; after that about 60 percent
        // save one and the rest cancel one, which may be closed already.
        if (pendings_.empty() || Chance(60)) {
            what_ = "hold an order";
            PendingOrderSaveRequest hold;
            hold.MemberID = Chance(20) ? 0 : OneOf(members_);
            hold.Items = RandomLines();
            auto order = svc_->SavePendingOrder(hold, 1, "管理员");
            // Saving is expected to succeed for random lines, so it doesn't go through Expect and
            // isn't tallied. A fatal failure leaves just this method; the test loop then stops on
            // HasFailure.
            ASSERT_TRUE(order) << what_ << ": " << order.error().Text();
            pendings_.push_back(order->ID);
            return;
        }
        const uint64_t id = OneOf(pendings_);
        what_ = "cancel of held order " + std::to_string(id);
        const Error* want = PendingStatus(id) == "pending" ? nullptr : &ErrPendingOrderNotCancelable;
        const Snapshot before = Take();
        Expect(svc_->CancelPendingOrder(id, 1), want, before);
    }

    // The remembered values must change together with the configuration, since Cancel, Refund and
    // CancelRecharge forecast from them. A new window applies to existing records at once: going
    // from 24 hours to 1 closes a bill made two hours ago.
    void ChangeWindows() {
        cancelHours_ = OneOf(std::vector<int64_t>{0, 1, 2, 24, 30, 1000});
        refundHours_ = OneOf(std::vector<int64_t>{0, 1, 12, 48, 721});
        what_ = "windows " + std::to_string(cancelHours_) + " h / " + std::to_string(refundHours_) + " h";
        config_.cfg->Set(infra::config::keys::AftersaleCancelWindowHours, cancelHours_);
        config_.cfg->Set(infra::config::keys::AftersaleRefundWindowHours, refundHours_);
    }

    void Recharge() {
        RechargeCreateRequest in;
        in.MemberID = OneOf(members_);
        const int64_t kind = Pick(0, 9);
        // Three draws in ten name a pack. The amounts below are still drawn then, but the forecast
        // ignores them.
        if (kind < 3) in.PackID = packs_[static_cast<size_t>(kind)];
        in.RechargeAmt = OneOf(std::vector<int64_t>{0, -100, kRechargeAmountMax + 1, Pick(1, 500) * 100,
                                                    Pick(1, 500) * 100 + Pick(0, 99)});
        in.GiftAmt = OneOf(std::vector<int64_t>{0, 0, -1, kRechargeAmountMax + 1, Pick(1, 50) * 100});
        in.PayChannel = model::PayChannel(
            Chance(5) ? "card" : OneOf(std::vector<std::string>{"cash", "wechat", "alipay", "bank", ""}));
        if (Chance(25)) {
            // An expiry of today is among the draws, and the forecast has no refusal for it.
            in.GiftItems = {{OneOf(items_).id, Pick(1, 3), model::FormatDate(Today() + std::chrono::days(Pick(0, 2)))}};
        }
        what_ = "recharge of member " + std::to_string(in.MemberID) + " (" +
                (in.PackID != 0 ? "pack " + std::to_string(in.PackID)
                                : std::to_string(in.RechargeAmt) + " + " + std::to_string(in.GiftAmt)) +
                ")";

        // A pack's stored amounts replace those of the request, and the amount checks below are
        // skipped for it. That is why the gift-only pack may recharge 0 while a request without a
        // pack may not.
        auto pack = in.PackID != 0 ? model::FindByID<model::RechargePack>(db(), in.PackID).value() : std::nullopt;
        const int64_t amount = pack ? pack->RechargeAmt : in.RechargeAmt;
        const int64_t gift = pack ? pack->GiftAmt : in.GiftAmt;
        const Error* want = nullptr;
        if (pack && !pack->Enabled) {
            want = &ErrRechargePackDisabled;
        } else if (!pack && amount <= 0) {
            want = &ErrRechargeAmountRequired;
        } else if (!pack && amount > kRechargeAmountMax) {
            want = &ErrRechargeAmountTooLarge;
        } else if (!pack && gift < 0) {
            want = &ErrRechargeGiftNegative;
        } else if (!pack && gift > kRechargeAmountMax) {
            want = &ErrRechargeGiftTooLarge;
        } else if (in.PayChannel == "card") {
            want = &model::ErrPayChannelInvalid;
        }
        const Snapshot before = Take();
        auto out = recharges_->Create(in, 1);
        Expect(Plain(out), want, before);
        if (!out || want != nullptr) return;
        recharges_made_.push_back(out->Record.ID);
        EXPECT_EQ(out->Record.RechargeAmt, amount) << what_;
        EXPECT_EQ(out->Record.GiftAmt, gift) << what_;
        // One point for each full 100 fen of the recharge, with the gift left out: 12345 fen earn
        // 123 points.
        EXPECT_EQ(out->Answer.PointsAwarded, amount / 100) << what_;
        EXPECT_EQ(out->GiftItems.size(), in.GiftItems.size()) << what_;
        // A recharge of 0, which the gift-only pack gives, takes no money and must be stored as
        // "cash" whatever channel was sent.
        const std::string channel = amount == 0 || in.PayChannel.empty() ? "cash" : in.PayChannel.str();
        EXPECT_EQ(out->Record.PayChannel.str(), channel) << what_;
    }

    void CancelRecharge() {
        if (recharges_made_.empty()) return;
        const uint64_t id = OneOf(recharges_made_);
        const model::Recharge r = model::FindByID<model::Recharge>(db(), id).value().value();
        what_ = "recharge cancel of " + std::to_string(id) + " (" + r.Status.str() + ")";
        // There is no branch for money already spent: cancelling such a recharge is expected to
        // succeed and can leave the balance below zero. Withdraw allows for that.
        const Error* want = nullptr;
        if (r.Status == "canceled") {
            want = &ErrRechargeAlreadyCanceled;
        } else if (clock_.Now() - r.CreatedAt > std::chrono::hours(EffectiveHours(cancelHours_, kCancelDefaultHours))) {
            want = &ErrRechargeCancelWindowPassed;
        }
        const Snapshot before = Take();
        Expect(recharges_->Cancel({id, "随机撤销"}, 1), want, before);
    }

    // Something always moves: the bound service refuses both amounts 0
    // before the service is asked.
    void Withdraw() {
        WithdrawalCreateRequest in;
        in.MemberID = OneOf(members_);
        const int64_t balance = StoredBalance(in.MemberID);
        // The balance may be negative after a cancelled recharge. The upper end is then 0, so that
        // the draw below keeps a valid range.
        const int64_t most = balance > 0 ? balance : 0;
        in.DeductAmt = OneOf(std::vector<int64_t>{0, Pick(0, most), most, most + 1});
        // Cash is forced above zero when nothing is deducted; otherwise it is added in 40 percent
        // of cases. The two amounts are independent, so they needn't match.
        in.CashAmt = in.DeductAmt == 0 || Chance(40) ? Pick(1, 300) * 100 : 0;
        in.PayChannel = model::PayChannel(
            Chance(5) ? "card" : OneOf(std::vector<std::string>{"cash", "wechat", "alipay", "bank", ""}));
        in.Remark = "随机提现";
        what_ = "withdrawal of member " + std::to_string(in.MemberID) + " (" + std::to_string(in.DeductAmt) + " of " +
                std::to_string(balance) + ", " + std::to_string(in.CashAmt) + " out)";

        const Error* want = nullptr;
        if (in.PayChannel == "card") {
            want = &model::ErrPayChannelInvalid;
        } else if (balance < in.DeductAmt) {
            // With a balance of -500 even a deduction of 0 lands here, so a member in debt can't
            // take cash out at all.
            want = &ErrWithdrawalBalanceShort;
        }
        const Snapshot before = Take();
        Expect(withdrawals_->Create(in, 1), want, before);
        if (want != nullptr) return;
        EXPECT_EQ(StoredBalance(in.MemberID), balance - in.DeductAmt) << what_;
    }

    // The card's uses on live bills that are not cancelled: in all, and on
    // the local day of the clock.
    std::pair<int64_t, int64_t> CardUses(uint64_t cardID) {
        int64_t total = 0, today = 0;
        for (const auto& [day, uses] : CardUsesByDay(cardID)) {
            total += uses;
            if (day == Today()) today += uses;
        }
        return {total, today};
    }
    // Grouped by the local day a bill was made, so the daily limit can be checked for past days as
    // well as today. Cancelling a bill removes its uses from the day it was made, not from the day
    // of the cancel.
    std::map<TimePoint, int64_t> CardUsesByDay(uint64_t cardID) {
        std::map<TimePoint, int64_t> out;
        auto bills = model::Select<Bill>(db(), "`times_card_id` = ? AND `status` <> ?", {cardID, "canceled"}).value();
        for (const auto& b : bills) {
            const auto lines = model::Select<model::BillItem>(db(), "`bill_id` = ?", {b.ID}).value();
            for (const auto& line : lines) {
                out[model::NormalizeDate(b.CreatedAt)] += line.Quantity;
            }
        }
        return out;
    }

    void CheckInvariants() {
        testing::CheckLedgerInvariants(db());
        // A fatal assertion ends only the function it stands in, so the failure has to be asked
        // for here to stop the checks that follow.
        if (::testing::Test::HasFatalFailure()) return;
        const auto trades = model::Select<model::Trade>(db(), "").value();
        // Deleted bills are included because their gift rows remain, and the lookup by BillID
        // further down would throw without them.
        const auto bills = model::Select<Bill>(db(), "", {}, {}, model::Scope::WithDeleted).value();
        const auto lines = model::Select<model::BillItem>(db(), "").value();
        const auto uses = model::Select<model::BillItemGift>(db(), "").value();
        const auto members = model::Select<model::Member>(db(), "").value();
        CheckStoredValue(members, trades);
        CheckWithdrawals(trades);

        // The pointers refer into bills, which must stay unchanged for the rest of this method.
        std::map<uint64_t, const Bill*> billByID;
        for (const auto& b : bills) billByID[b.ID] = &b;

        std::map<uint64_t, int64_t> usesOfLine, giftValue, usesOfGrant;
        for (const auto& u : uses) usesOfLine[u.BillItemID] += u.Times;
        for (const auto& line : lines) {
            // A line's gift uses may be split over several grants: 2 uses can be two rows of 1.
            // Together they must equal GiftTimes, and at a unit price of 3800 they add 7600 to the
            // bill's GiftDeductAmt.
            EXPECT_EQ(usesOfLine[line.ID], line.GiftTimes) << "line " << line.ID;
            giftValue[line.BillID] += line.GiftTimes * line.UnitPrice;
        }
        for (const auto& b : bills) EXPECT_EQ(giftValue[b.ID], b.GiftDeductAmt) << "gift value of bill " << b.ID;
        for (const auto& u : uses) {
            const Bill* b = billByID.at(u.BillID);
            // A cancelled or deleted bill gives its uses back to the grant, so they don't count
            // towards its total. Those of a refunded bill still do.
            if (!b->DeletedAt && b->Status != "canceled") usesOfGrant[u.GiftGrantID] += u.Times;
        }
        const auto grants = model::Select<model::GiftGrant>(db(), "").value();
        for (const auto& g : grants) {
            EXPECT_LE(usesOfGrant[g.ID], g.TotalTimes) << "grant " << g.ID;
        }

        std::vector<uint64_t> cardIDs;
        for (const auto& c : cards_) cardIDs.push_back(c.ID);
        // The repository's own count is checked against one built here from bills and lines.
        auto counted = bills_->CountTimesCardUsage(cardIDs, Today());
        ASSERT_TRUE(counted) << counted.error().Text();
        for (const auto& c : cards_) {
            int64_t total = 0;
            for (const auto& [day, n] : CardUsesByDay(c.ID)) {
                total += n;
                // A limit of 0 or less means no daily limit, so just the total is checked.
                if (c.DailyLimit > 0) {
                    EXPECT_LE(n, c.DailyLimit) << "card " << c.ID << " on " << model::FormatDate(day);
                }
            }
            EXPECT_LE(total, c.TotalTimes) << "card " << c.ID;
            const auto [all, today] = CardUses(c.ID);
            const auto it = counted->find(c.ID);
            // A card without uses may be absent from the result, which is read as zero uses.
            const repository::TimesCardUsage usage = it == counted->end() ? repository::TimesCardUsage{} : it->second;
            EXPECT_EQ(usage, (repository::TimesCardUsage{all, today})) << "usage count of card " << c.ID;
        }

        const auto orders = model::Select<model::PendingOrder>(db(), "").value();
        for (const auto& o : orders) {
            if (o.Status != "completed") continue;
            // The bill may have been deleted since; billByID holds deleted ones too.
            EXPECT_TRUE(billByID.contains(o.CompletedBillID)) << "held order " << o.ID << " names no bill";
        }
    }

    // Totals, points and the last recharge of each member are what its
    // standing recharges and its point rows say; each recharge has its one
    // trade, and a cancelled one its one reversal and no grant left.
    void CheckStoredValue(const std::vector<model::Member>& members, const std::vector<model::Trade>& trades) {
        const auto recharges = model::Select<model::Recharge>(db(), "").value();
        const auto points = model::Select<model::PointRecord>(db(), "").value();
        struct Sums {
            int64_t recharge = 0, gift = 0, points = 0;
            std::optional<TimePoint> last;
        };
        std::map<uint64_t, Sums> sums;
        for (const auto& r : recharges) {
            // Cancelled recharges are left out of the sums, so a cancel must lower the member's
            // totals and move the last recharge back to the newest one still standing, or to none.
            if (r.Status != "normal") continue;
            Sums& s = sums[r.MemberID];
            s.recharge += r.RechargeAmt;
            s.gift += r.GiftAmt;
            if (!s.last || *s.last < r.CreatedAt) s.last = r.CreatedAt;
        }
        for (const auto& p : points) sums[p.MemberID].points += p.Delta;
        for (const auto& m : members) {
            // A member without recharges or points gets an empty entry, so zeros and no last
            // recharge are expected.
            const Sums& s = sums[m.ID];
            EXPECT_EQ(m.TotalRecharge, s.recharge) << "total recharge of member " << m.ID;
            EXPECT_EQ(m.TotalGift, s.gift) << "total gift of member " << m.ID;
            EXPECT_EQ(m.Points, s.points) << "points of member " << m.ID;
            EXPECT_EQ(m.LastRechargeAt, s.last) << "last recharge of member " << m.ID;
        }

        // Keyed by recharge and trade type, so the original trade and its reversal can be counted
        // apart.
        std::map<std::pair<uint64_t, std::string>, std::vector<const model::Trade*>> byRecharge;
        for (const auto& t : trades) {
            if (t.RechargeID) byRecharge[{*t.RechargeID, t.Type.str()}].push_back(&t);
        }
        for (const auto& r : recharges) {
            const std::string id = "recharge " + std::to_string(r.ID);
            const auto& sources = byRecharge[{r.ID, "recharge"}];
            // Fatal, because front() on an empty list is undefined. For a pack of 10000 with a
            // gift of 1500 the trade must add 11500 to the balance and 10000 in cash, and the
            // reversal must take back exactly those.
            ASSERT_EQ(sources.size(), 1u) << id;
            EXPECT_EQ(sources.front()->BalanceDelta, r.RechargeAmt + r.GiftAmt) << id;
            EXPECT_EQ(sources.front()->CashDelta, r.RechargeAmt) << id;
            const auto& reversals = byRecharge[{r.ID, "recharge_cancel"}];
            ASSERT_EQ(reversals.size(), r.Status == "canceled" ? 1u : 0u) << id;
            if (!reversals.empty()) {
                EXPECT_EQ(reversals.front()->BalanceDelta, -(r.RechargeAmt + r.GiftAmt)) << id;
                EXPECT_EQ(reversals.front()->CashDelta, -r.RechargeAmt) << id;
                // The seeded grants name kOlderRecharge and so aren't caught by this count.
                EXPECT_EQ(model::Count<model::GiftGrant>(db(), "`recharge_id` = ? AND `status` = ?",
                                                         {r.ID, "normal"})
                              .value(),
                          0)
                    << id << " keeps a usable grant";
            }
        }
    }

    // Each withdrawal has its one trade, moving what it says and no more,
    // and never took a balance below zero.
    void CheckWithdrawals(const std::vector<model::Trade>& trades) {
        std::map<uint64_t, std::vector<const model::Trade*>> byWithdrawal;
        for (const auto& t : trades) {
            if (t.WithdrawalID) byWithdrawal[*t.WithdrawalID].push_back(&t);
        }
        const auto withdrawals = model::Select<model::Withdrawal>(db(), "").value();
        for (const auto& w : withdrawals) {
            const std::string id = "withdrawal " + std::to_string(w.ID);
            const auto& own = byWithdrawal[w.ID];
            ASSERT_EQ(own.size(), 1u) << id;
            const model::Trade& t = *own.front();
            EXPECT_EQ(t.Type, model::TradeAction::kWithdrawal) << id;
            // The order is balance, cash, card, gift. Deducting 5000 and paying out 3000 gives
            // -5000, -3000, 0, 0; comparing all four at once shows a stray movement beside the
            // expected ones.
            EXPECT_EQ((std::array<int64_t, 4>{t.BalanceDelta, t.CashDelta, t.CardDelta, t.GiftDelta}),
                      (std::array<int64_t, 4>{-w.DeductAmt, -w.CashAmt, 0, 0}))
                << id;
            EXPECT_EQ(t.PreBalance, w.PreBalance) << id;
            EXPECT_EQ(t.PostBalance, w.PostBalance) << id;
            EXPECT_GE(w.PostBalance, 0) << id;
            EXPECT_NE(w.DeductAmt + w.CashAmt, 0) << id;
            // Mirrors the rule for checkouts: when no cash leaves the shop, the channel is stored
            // as "cash" whatever was asked.
            if (w.CashAmt == 0) {
                EXPECT_EQ(w.PayChannel, "cash") << id;
            }
        }
    }

    void PassTime() {
        // From one minute to ten hours. No other step moves the clock, so the steps between two of
        // these share one instant.
        clock_.Advance(std::chrono::minutes(Pick(1, 600)));
        what_ = "time passes";
    }
    void Step();

    uint64_t seed_ = 0;
    std::mt19937_64 rng_;
    base::FakeClock clock_;
    testing::TempConfig config_;
    std::shared_ptr<repository::BillRepository> bills_;
    std::shared_ptr<BillService> svc_;
    std::shared_ptr<RechargeService> recharges_;
    std::shared_ptr<WithdrawalService> withdrawals_;
    std::vector<uint64_t> packs_;  // enabled, gift only, disabled
    // Holds recharges made by the walk, not the seeded ones. Cancelled ids stay, so a second
    // cancel is tried as well.
    std::vector<uint64_t> recharges_made_;
    std::vector<uint64_t> members_;
    std::vector<Item> items_;
    std::vector<model::TimesCard> cards_;
    std::vector<uint64_t> bills_made_;
    std::vector<uint64_t> pendings_;
    // The settings as last written, not the hours in force; EffectiveHours turns them into those
    // when a forecast needs them.
    int64_t cancelHours_ = kCancelDefaultHours, refundHours_ = kRefundDefaultHours;
    // Must be set before Expect is called, which takes the tally key from it; it also names the
    // failing step in the output.
    std::string what_;
    std::map<std::string, std::pair<int, int>> tally_;  // done, refused as foreseen
};

// One step of the walk, drawn by weight; a new operation is one more row.
void BillSequenceTest::Step() {
    struct Op {
        int weight;
        void (BillSequenceTest::*run)();
    };
    // The order and weights decide which operation a roll stands for, so changing a row makes an
    // old seed play a different walk.
    static const std::vector<Op> kOps = {
        {28, &BillSequenceTest::BalanceCheckout},
        {14, &BillSequenceTest::CardCheckout},
        {12, &BillSequenceTest::Cancel},
        {10, &BillSequenceTest::Refund},
        {6, &BillSequenceTest::Delete},
        {7, &BillSequenceTest::HoldOrder},
        {3, &BillSequenceTest::ChangeWindows},
        {9, &BillSequenceTest::Recharge},
        {6, &BillSequenceTest::CancelRecharge},
        {6, &BillSequenceTest::Withdraw},
        {5, &BillSequenceTest::PassTime},
    };
    // Summed from the table, so the weights needn't add up to 100; now they make 106.
    int total = 0;
    for (const auto& op : kOps) total += op.weight;
    // The roll is 0 to 105 and loses each weight it passes. A roll of 45 drops to 17 after the
    // balance checkout and to 3 after the card checkout; 3 is below 12, so Cancel runs.
    int64_t roll = Pick(0, total - 1);
    for (const auto& op : kOps) {
        if (roll < op.weight) return (this->*op.run)();
        roll -= op.weight;
    }
}

TEST_P(BillSequenceTest, RandomRechargesCheckoutsAndAfterSalesKeepTheLedgerWhole) {
    SCOPED_TRACE("seed " + std::to_string(seed_));
    // Checks the seeded shop before the first step, so that a fault in the seeding isn't blamed on
    // an operation. If it fails, the loop doesn't start.
    CheckInvariants();
    for (int step = 1; step <= kSteps && !HasFailure(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        Step();
        CheckInvariants();
        if (HasFailure()) std::cout << "failed at step " << step << ": " << what_ << "\n";
    }
    // Shows how often each kind succeeded and was refused, so a walk that hardly reached some
    // operation can be noticed.
    for (const auto& [kind, n] : tally_) {
        std::cout << "[   WALK   ] " << kind << ": " << n.first << " done, " << n.second << " refused as foreseen\n";
    }
}

// SetUp runs for each test instance, so without the environment variable each one draws and prints
// a seed of its own.
TL_INSTANTIATE_FOR_ENGINES(BillSequenceTest);

}  // namespace
}  // namespace tellam::service
