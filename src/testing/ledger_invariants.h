#pragma once

// Header only: it reaches up to the data model, which the testing library
// itself does not link; the service and controller tests do.
//
// What the money of a shop must add up to whatever ran against it: every
// member's balance is the sum of its trades' balance deltas, each trade
// moved the balance by its delta, and each bill has exactly one source
// trade (and one reversal or refund when it was cancelled or refunded)
// whose deltas are what the bill says was paid.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/bill.h"
#include "model/member.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "platform/sql/db.h"

namespace tellam::testing {

inline void CheckLedgerInvariants(platform::sql::DB& db) {
    const auto trades = model::Select<model::Trade>(db, "").value();
    const auto bills = model::Select<model::Bill>(db, "", {}, {}, model::Scope::WithDeleted).value();

    std::map<uint64_t, int64_t> balanceSum;
    std::map<std::pair<uint64_t, std::string>, std::vector<const model::Trade*>> byBill;
    for (const auto& t : trades) {
        balanceSum[t.MemberID] += t.BalanceDelta;
        EXPECT_EQ(t.PostBalance - t.PreBalance, t.BalanceDelta) << "trade " << t.ID;
        if (t.BillID) byBill[{*t.BillID, t.Type.str()}].push_back(&t);
    }
    const auto members = model::Select<model::Member>(db, "").value();
    for (const auto& m : members) {
        EXPECT_EQ(m.Balance, balanceSum[m.ID]) << "member " << m.ID;
    }

    for (const auto& b : bills) {
        const std::string id = "bill " + std::to_string(b.ID);
        if (b.TimesCardID == 0) {
            EXPECT_EQ(b.TotalAmount, b.GiftDeductAmt + b.DiscountAmt + b.ReductionAmt + b.RoundingAmt + b.PaidAmount)
                << id;
            EXPECT_GE(b.CashPay, 0) << id;
            EXPECT_LE(b.CashPay, b.PaidAmount) << id;
        } else {
            EXPECT_EQ(b.TotalAmount, b.CardDeductAmt) << id;
            EXPECT_EQ(b.PaidAmount, 0) << id;
        }
        auto ofType = [&](std::string type) {
            auto it = byBill.find({b.ID, type});
            return it == byBill.end() ? std::vector<const model::Trade*>() : it->second;
        };
        const auto sources = b.TimesCardID == 0 ? ofType("consume") : ofType("times_card_consume");
        ASSERT_EQ(sources.size(), 1u) << id << " source";
        ASSERT_TRUE(ofType(b.TimesCardID == 0 ? "times_card_consume" : "consume").empty()) << id;
        const model::Trade& source = *sources.front();
        // What the trades moved is what the bill says was paid.
        const std::array<int64_t, 4> paid = {b.CashPay - b.PaidAmount, b.CashPay, b.CardDeductAmt, b.GiftDeductAmt};
        auto deltas = [](const model::Trade& t) {
            return std::array<int64_t, 4>{t.BalanceDelta, t.CashDelta, t.CardDelta, t.GiftDelta};
        };
        EXPECT_EQ(deltas(source), paid) << id << " source";
        const auto cancels = ofType("consume_cancel");
        ASSERT_EQ(cancels.size(), b.Status == "canceled" ? 1u : 0u) << id;
        if (!cancels.empty()) {
            EXPECT_EQ(deltas(*cancels.front()), (std::array<int64_t, 4>{-paid[0], -paid[1], -paid[2], -paid[3]}))
                << id << " reversal";
        }
        const auto refunds = ofType("refund");
        ASSERT_EQ(refunds.size(), b.Status == "refund" ? 1u : 0u) << id;
        if (!refunds.empty()) {
            EXPECT_EQ(refunds.front()->BalanceDelta, b.RefundBalance) << id;
            EXPECT_EQ(refunds.front()->CashDelta, -b.RefundCash) << id;
        }
    }
}

}  // namespace tellam::testing
