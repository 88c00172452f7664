#pragma once

// Header only: it reaches up to the data model and the repository layer,
// which the testing library itself does not link.
//
// Money rows written straight into their tables the way the program's own
// transactions write them, so that a member's balance always equals the sum
// of its trades' balance deltas: a recharge with its "recharge" trade, and a
// bill with its lines, the member's deduction and its source trade.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/bill.h"
#include "model/bill_item.h"
#include "model/member.h"
#include "model/recharge.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "model/trade_commission.h"
#include "platform/sql/db.h"
#include "repository/bill/bill_total.h"
#include "repository/trade/trade_ledger.h"

namespace tellam::testing {

// A recharge of `amount` fen (no gift) for the member at `at`, with its
// trade, raising the member's balance by as much. The recharge's id.
inline uint64_t InsertRecharge(platform::sql::DB& db, uint64_t memberID, int64_t amount, model::TimePoint at) {
    uint64_t id = 0;
    auto st = db.WithTx([&](platform::sql::Tx& tx) -> Status {
        const model::Member m = TL_TRY(model::LockByID<model::Member>(tx, memberID));
        model::Recharge r;
        r.MemberID = memberID;
        r.RechargeAmt = amount;
        r.PreBalance = m.Balance;
        r.PostBalance = m.Balance + amount;
        r.AdminID = 1;
        r.CreatedAt = at;
        TL_CHECK(model::Insert(tx, r, at));
        TL_CHECK(model::UpdateColumns<model::Member>(
            tx, memberID, {{"balance", r.PostBalance}, {"total_recharge", m.TotalRecharge + amount},
                           {"last_recharge_at", at}}, at));
        model::Trade t;
        t.Type = model::TradeAction(model::TradeAction::kRecharge);
        t.MemberID = memberID;
        t.BalanceDelta = amount;
        t.CashDelta = amount;
        t.PreBalance = r.PreBalance;
        t.PostBalance = r.PostBalance;
        t.RechargeID = r.ID;
        t.RechargeAmt = amount;
        t.GiftAmt = 0;
        t.AdminID = 1;
        TL_CHECK(repository::createTrade(tx, at, t));
        id = r.ID;
        return Ok();
    });
    EXPECT_TRUE(st) << "insert recharge: " << (st ? "" : st.error().Text());
    return id;
}

// A bill to seed. Without lines it gets one line of one unit priced at the
// total. A count-card bill (TimesCardID set) pays nothing: its total is the
// card deduction and its source trade a "times_card_consume".
struct SeedBill {
    uint64_t MemberID = 0;  // 0: walk-in
    int64_t TotalAmount = 0;
    int64_t PaidAmount = 0;
    int64_t CashPay = 0;
    int64_t GiftDeductAmt = 0;
    std::string PayChannel = "cash";
    model::TimePoint CreatedAt{};
    std::vector<model::BillItem> Items;
    uint64_t TimesCardID = 0;
    std::string TimesCardDesc;
    bool SourceTrade = true;  // false: a bill whose trade was never written
    std::vector<repository::TradeEmployeeInput> Employees;
    std::optional<model::TradeCommission> Commission;
};

// The bill written as a checkout writes it, in one transaction: the
// member's balance part taken off (the test must have given it the balance),
// its last consumption set, the bill, its lines and its source trade with
// the attribution. The bill as inserted; id 0 when it failed.
inline model::Bill InsertBill(platform::sql::DB& db, SeedBill in) {
    model::Bill b;
    auto st = db.WithTx([&](platform::sql::Tx& tx) -> Status {
        const int64_t balancePart = in.PaidAmount - in.CashPay;
        int64_t before = 0;
        if (in.MemberID != 0) {
            const model::Member m = TL_TRY(model::LockByID<model::Member>(tx, in.MemberID));
            if (m.Balance < balancePart) return Fail("seeded bill: balance short");
            before = m.Balance;
            TL_CHECK(model::UpdateColumns<model::Member>(
                tx, in.MemberID, {{"balance", before - balancePart}, {"last_consume_at", in.CreatedAt}},
                in.CreatedAt));
        }
        b.MemberID = in.MemberID;
        b.TotalAmount = in.TotalAmount;
        b.PaidAmount = in.PaidAmount;
        b.CashPay = in.CashPay;
        b.GiftDeductAmt = in.GiftDeductAmt;
        b.PayChannel = model::PayChannel(in.PayChannel);
        b.PreBalance = before;
        b.PostBalance = in.MemberID != 0 ? before - balancePart : 0;
        b.TimesCardID = in.TimesCardID;
        b.TimesCardDesc = in.TimesCardDesc;
        if (in.TimesCardID != 0) b.CardDeductAmt = in.TotalAmount;
        b.AdminID = 1;
        b.CreatedAt = in.CreatedAt;
        TL_CHECK(repository::holdBillTotal(tx));
        TL_CHECK(model::Insert(tx, b, in.CreatedAt));
        if (in.Items.empty()) {
            model::BillItem line;
            line.ItemName = "洗车";
            line.UnitPrice = in.TotalAmount;
            line.PriceType = model::PriceType(model::PriceType::kMember);
            in.Items.push_back(line);
        }
        for (auto& line : in.Items) {
            line.BillID = b.ID;
            line.CreatedAt = in.CreatedAt;
            TL_CHECK(model::Insert(tx, line, in.CreatedAt));
            b.Items.push_back(line);
        }
        if (!in.SourceTrade) return Ok();
        model::Trade t;
        t.MemberID = in.MemberID;
        t.PayChannel = b.PayChannel;
        t.PreBalance = b.PreBalance;
        t.PostBalance = b.PostBalance;
        t.BillID = b.ID;
        t.AdminID = 1;
        if (in.TimesCardID != 0) {
            t.Type = model::TradeAction(model::TradeAction::kTimesCardConsume);
            t.CardDelta = in.TotalAmount;
            t.TimesCardID = in.TimesCardID;
            t.CardDesc = in.TimesCardDesc;
        } else {
            t.Type = model::TradeAction(model::TradeAction::kConsume);
            t.BalanceDelta = -balancePart;
            t.CashDelta = in.CashPay;
            t.GiftDelta = in.GiftDeductAmt;
        }
        TL_CHECK(repository::createTrade(tx, in.CreatedAt, t));
        TL_CHECK(repository::insertTradeEmployees(tx, in.CreatedAt, t.ID, in.Employees));
        return repository::insertTradeCommission(tx, in.CreatedAt, t.ID, 1, in.Commission);
    });
    EXPECT_TRUE(st) << "insert bill: " << (st ? "" : st.error().Text());
    if (!st) b.ID = 0;
    return b;
}

// A bill of the member paid `paid` fen, `cash` of it from outside, at `at`.
inline model::Bill InsertPaidBill(platform::sql::DB& db, uint64_t memberID, int64_t paid, int64_t cash,
                                  model::TimePoint at, std::string channel = "cash") {
    SeedBill s;
    s.MemberID = memberID;
    s.TotalAmount = s.PaidAmount = paid;
    s.CashPay = cash;
    s.PayChannel = std::move(channel);
    s.CreatedAt = at;
    return InsertBill(db, std::move(s));
}

// A count-card bill of `uses` uses of an item worth `unitPrice` each.
inline model::Bill InsertCardBill(platform::sql::DB& db, uint64_t memberID, uint64_t cardID, int64_t uses,
                                  int64_t unitPrice, model::TimePoint at, bool sourceTrade = true) {
    SeedBill s;
    s.MemberID = memberID;
    s.TotalAmount = uses * unitPrice;
    s.TimesCardID = cardID;
    s.TimesCardDesc = "洗车卡 · 洗车×10";
    s.CreatedAt = at;
    s.SourceTrade = sourceTrade;
    model::BillItem line;
    line.ItemName = "洗车";
    line.UnitPrice = unitPrice;
    line.PriceType = model::PriceType(model::PriceType::kMember);
    line.Quantity = uses;
    s.Items.push_back(line);
    return InsertBill(db, std::move(s));
}

}  // namespace tellam::testing
