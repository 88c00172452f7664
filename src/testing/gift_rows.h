#pragma once

// Header only: it reaches up to the data model, which the testing library
// itself does not link.
//
// Catalogue items, gift grants and bills that spent gift uses, written
// straight into their tables for the tests of pricing and the grant ledger.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/clock.h"
#include "model/bill.h"
#include "model/bill_item.h"
#include "model/bill_item_gift.h"
#include "model/consume_item.h"
#include "model/gift_grant.h"
#include "model/record_store.h"
#include "platform/sql/db.h"

namespace tellam::testing {

// A live item with those prices; its id.
inline uint64_t InsertItem(platform::sql::Executor& db, std::string name, int64_t normalPrice, int64_t memberPrice,
                           bool enabled = true) {
    model::ConsumeItem item;
    item.Name = std::move(name);
    item.NormalPrice = normalPrice;
    item.MemberPrice = memberPrice;
    if (auto st = model::Insert(db, item, base::SystemClock().Now()); !st) {
        ADD_FAILURE() << "insert item: " << st.error().Text();
        return 0;
    }
    if (!enabled) {
        auto off = db.Exec("UPDATE `consume_items` SET `enabled` = ? WHERE `id` = ?", {false, item.ID});
        EXPECT_TRUE(off) << "disable item";
    }
    return item.ID;
}

// A normal grant of `times` uses of the item, created at `created`; its id.
inline uint64_t InsertGrant(platform::sql::Executor& db, uint64_t memberID, uint64_t itemID, int64_t times,
                            std::optional<model::TimePoint> expire, model::TimePoint created,
                            uint64_t rechargeID = 1) {
    model::GiftGrant g;
    g.RechargeID = rechargeID;
    g.MemberID = memberID;
    g.ConsumeItemID = itemID;
    g.ItemName = "赠送项目";
    g.TotalTimes = times;
    g.ExpireDate = expire;
    g.AdminID = 1;
    g.CreatedAt = created;
    if (auto st = model::Insert(db, g, created); !st) {
        ADD_FAILURE() << "insert grant: " << st.error().Text();
        return 0;
    }
    return g.ID;
}

// A bill of the member in `status` with one line of the grant's item that
// spent `times` uses of it; the bill's id.
inline uint64_t InsertBillSpending(platform::sql::Executor& db, uint64_t memberID, uint64_t grantID, uint64_t itemID,
                                   int64_t times, std::string status = "normal") {
    model::Bill b;
    b.MemberID = memberID;
    b.Status = model::BillStatus(status);
    b.AdminID = 1;
    EXPECT_TRUE(model::Insert(db, b, base::SystemClock().Now()));
    model::BillItem line;
    line.BillID = b.ID;
    line.ConsumeItemID = itemID;
    line.ItemName = "赠送项目";
    line.PriceType = model::PriceType(model::PriceType::kMember);
    line.Quantity = times;
    line.GiftTimes = times;
    EXPECT_TRUE(model::Insert(db, line, base::SystemClock().Now()));
    model::BillItemGift use;
    use.BillID = b.ID;
    use.BillItemID = line.ID;
    use.GiftGrantID = grantID;
    use.Times = times;
    EXPECT_TRUE(model::Insert(db, use, base::SystemClock().Now()));
    return b.ID;
}

}  // namespace tellam::testing
