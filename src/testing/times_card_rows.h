#pragma once

// Header only: it reaches up to the data model, which the testing library
// itself does not link.
//
// Count cards and their items written straight into their tables, for the
// tests of the count-card checkout and the use counting before cards can be
// opened through their own service.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "model/bill.h"
#include "model/bill_item.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "model/times_card.h"
#include "model/times_card_item.h"
#include "platform/sql/db.h"

namespace tellam::testing {

// What a test says about a card; the rest is filled as an opening would.
struct TimesCardRow {
    uint64_t MemberID = 0;
    int64_t TotalTimes = 10;
    model::TimePoint StartDate{};
    std::optional<model::TimePoint> ExpireDate;  // none: a permanent card
    int64_t DailyLimit = 0;
    std::vector<uint64_t> ItemIDs;  // none: every item
    std::string Name = "洗车卡";

    TimesCardRow& Of(uint64_t member) { return MemberID = member, *this; }
    TimesCardRow& Uses(int64_t total) { return TotalTimes = total, *this; }
    TimesCardRow& From(model::TimePoint start) { return StartDate = start, *this; }
    TimesCardRow& Through(model::TimePoint last) { return ExpireDate = last, *this; }
    TimesCardRow& PerDay(int64_t limit) { return DailyLimit = limit, *this; }
    TimesCardRow& For(std::vector<uint64_t> items) { return ItemIDs = std::move(items), *this; }
};

// A live card as described, with one item row per listed item; its id. A
// card that expires is written as a "custom" card lasting from its start
// through its expiry day.
inline uint64_t InsertTimesCard(platform::sql::Executor& db, const TimesCardRow& row) {
    model::TimesCard c;
    c.Name = row.Name;
    c.MemberID = row.MemberID;
    c.StartDate = row.StartDate;
    c.ExpireDate = row.ExpireDate;
    if (row.ExpireDate) {
        c.Duration = model::TimesCardDuration(model::TimesCardDuration::kCustom);
        c.CustomDays = model::CalendarDaysBetween(row.StartDate, *row.ExpireDate) + 1;
    } else {
        c.Duration = model::TimesCardDuration(model::TimesCardDuration::kPermanent);
    }
    c.TotalTimes = row.TotalTimes;
    c.DailyLimit = row.DailyLimit;
    c.AllItems = row.ItemIDs.empty();
    c.OpenAmount = 10000;
    c.CashPay = 10000;
    c.AdminID = 1;
    if (auto st = model::Insert(db, c, base::SystemClock().Now()); !st) {
        ADD_FAILURE() << "insert times card: " << st.error().Text();
        return 0;
    }
    for (uint64_t item : row.ItemIDs) {
        model::TimesCardItem ci;
        ci.TimesCardID = c.ID;
        ci.ConsumeItemID = item;
        ci.ItemName = "项目 " + std::to_string(item);
        if (auto st = model::Insert(db, ci, base::SystemClock().Now()); !st)
            ADD_FAILURE() << "insert times card item: " << st.error().Text();
    }
    return c.ID;
}

// The cards' ids in their order, of stored cards or of answers.
template <class Card>
std::vector<uint64_t> CardIDs(const std::vector<Card>& cards) {
    std::vector<uint64_t> out;
    for (const auto& c : cards) out.push_back(c.ID);
    return out;
}

// Voids the card, as voiding it in the program marks it.
inline void VoidTimesCard(platform::sql::Executor& db, uint64_t id) {
    auto changed = model::SoftDeleteByID<model::TimesCard>(db, id, base::SystemClock().Now());
    EXPECT_TRUE(changed && *changed == 1) << "void times card " << id;
}

// A bill paid with `cardID` at `at` in `status`, one line per quantity (of
// consume item `itemID`), without its trade: what the use counts read.
// The bill's id.
inline uint64_t InsertTimesCardBill(platform::sql::Executor& db, uint64_t memberID, uint64_t cardID,
                                    model::TimePoint at, std::vector<int64_t> quantities,
                                    std::string_view status = model::BillStatus::kNormal, uint64_t itemID = 0) {
    model::Bill b;
    b.MemberID = memberID;
    b.Status = model::BillStatus(status);
    b.TimesCardID = cardID;
    b.AdminID = 1;
    b.CreatedAt = at;
    if (auto st = model::Insert(db, b, at); !st) {
        ADD_FAILURE() << "insert card bill: " << st.error().Text();
        return 0;
    }
    for (int64_t q : quantities) {
        model::BillItem line;
        line.BillID = b.ID;
        line.ConsumeItemID = itemID;
        line.ItemName = "洗车";
        line.PriceType = model::PriceType(model::PriceType::kMember);
        line.Quantity = q;
        line.CreatedAt = at;
        if (auto st = model::Insert(db, line, at); !st) ADD_FAILURE() << "insert card bill line: " << st.error().Text();
    }
    return b.ID;
}

}  // namespace tellam::testing
