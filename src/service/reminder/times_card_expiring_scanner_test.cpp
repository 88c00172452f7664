/*
 * Checks the reminder texts and the scanner's passes against a migrated database, with a fake
 * clock and a temporary configuration. The fixture inserts cards relative to one fixed day, runs
 * passes through scan() and reads the results back through the notification service, so storage
 * and key handling are covered together with the scanner. The database tests run once per engine
 * and return early when theirs is not ready.
 */
#include "service/reminder/times_card_expiring_scanner.h"

#include <gtest/gtest.h>

#include <chrono>

#include "model/dates.h"
#include "testing/bill_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/temp_config.h"
#include "testing/times_card_rows.h"

namespace tellam::service {
namespace {

using namespace std::chrono_literals;
namespace keys = infra::config::keys;

TEST(TimesCardReminderSubject, NamesTheMemberAndAddsAPhoneInFullWidthParentheses) {
    struct Case {
        const char* nickname;
        const char* phone;
        const char* want;
    };
    // Blank and padded values matter here: both fields are trimmed first, so a phone of two spaces
    // drops the parentheses and a nickname of one space falls back to the placeholder.
    for (const Case& c : std::vector<Case>{{"张三", "13800000001", "会员张三（13800000001）"},
                                           {"  李四 ", "  ", "会员李四"},
                                           {"", "", "会员未命名会员"},
                                           {" ", "13900000002", "会员未命名会员（13900000002）"}}) {
        model::Member m;
        m.Nickname = c.nickname;
        m.Phone = c.phone;
        EXPECT_EQ(TimesCardReminderSubject(m), c.want) << c.nickname << "/" << c.phone;
    }
}

// Services and scanner share one clock and one database, so a card inserted by a helper is seen by
// the next scan().
class TimesCardExpiringScannerTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        testing::MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        // Ten in the morning rather than midnight, so a pass has to reduce the clock to its
        // calendar day before comparing dates.
        clock_.Set(today_ + 10h);
        notifications_ = NewNotificationService(repository::NewNotificationRepository(tdb_.db), clock_);
        scanner_ = NewTimesCardExpiringScanner(notifications_, repository::NewTimesCardRepository(tdb_.db, clock_),
                                               repository::NewBillRepository(tdb_.db, clock_), config_.cfg, clock_);
        member_ = testing::InsertMember(*tdb_.db, "13800000001", 0, "张三");
    }

    model::TimePoint day(int64_t offset) const { return model::AddCalendarDays(today_, offset).value(); }
    // A card of the member started yesterday that expires `offset` days from today.
    uint64_t cardExpiringIn(int64_t offset, int64_t uses = 10, uint64_t member = 0) {
        // Member 0 stands for the fixture's own member. Starting yesterday keeps the card already
        // started for every offset used here, and lets offset -1 still form a valid span of one
        // day.
        return testing::InsertTimesCard(
            *tdb_.db, testing::TimesCardRow{}.Of(member ? member : member_).Uses(uses).From(day(-1)).Through(day(offset)));
    }
    int64_t scan() {
        auto r = scanner_->Scan({});
        // The message after the expectation is evaluated only when it fails, so an empty Failure
        // is not dereferenced.
        EXPECT_FALSE(r.Failure) << r.Failure->Text();
        return r.Created;
    }
    std::vector<model::Notification> stored() {
        auto page = notifications_->List({1, 100, std::nullopt, ""});
        EXPECT_TRUE(page) << page.error().Text();
        // A failed listing is recorded by the expectation above and gives an empty list, so
        // callers do not read a missing page.
        return page ? page->Rows : std::vector<model::Notification>{};
    }
    std::vector<uint64_t> remindedCards() {
        std::vector<uint64_t> out;
        for (const auto& n : stored()) out.push_back(n.TargetID);
        // Sorted by card id, so that expectations do not depend on the order in which the service
        // lists messages.
        std::sort(out.begin(), out.end());
        return out;
    }

    // A fixed day lets the tests spell out dates such as 2025-03-11.
    const model::TimePoint today_ = model::LocalMidnight(2025, 3, 10);
    base::FakeClock clock_;
    testing::TempConfig config_;
    std::shared_ptr<NotificationService> notifications_;
    std::shared_ptr<TimesCardExpiringScanner> scanner_;
    uint64_t member_ = 0;
};

TEST_P(TimesCardExpiringScannerTest, RemindsACardOncePerExpiryDate) {
    if (!Ready()) return;
    const uint64_t card = cardExpiringIn(1);
    // Four of the card's ten uses are consumed, which gives the 6 in the expected content.
    testing::InsertCardBill(*tdb_.db, member_, card, 4, 1000, today_ + 1h);

    EXPECT_EQ(scan(), 1);
    auto messages = stored();
    ASSERT_EQ(messages.size(), 1u);
    const auto& n = messages[0];
    EXPECT_EQ(n.Type.str(), "times_card_expiring");
    EXPECT_EQ(n.Title, "计次卡即将到期");
    EXPECT_EQ(n.Content, "会员张三（13800000001）的计次卡将于 2025-03-11 到期，剩余 6 次。");
    EXPECT_EQ(n.TargetType.str(), "times_card");
    EXPECT_EQ(n.TargetID, card);
    EXPECT_EQ(n.MemberID, member_);
    EXPECT_EQ(n.DedupKey, "times_card_expiring:" + std::to_string(card) + ":2025-03-11");
    EXPECT_FALSE(n.IsRead());

    EXPECT_EQ(scan(), 0) << "a second pass finds the key taken";
    ASSERT_TRUE(notifications_->Delete(n.ID));
    EXPECT_EQ(scan(), 0) << "a deleted message keeps its key";
    EXPECT_TRUE(stored().empty());
}

TEST_P(TimesCardExpiringScannerTest, LeavesOutCardsWithNothingToRemind) {
    if (!Ready()) return;
    const uint64_t due = cardExpiringIn(3);
    // Two uses, both consumed by the bill below, leave 0, so the card is skipped although its date
    // is in the window.
    const uint64_t usedUp = cardExpiringIn(3, 2);
    testing::InsertCardBill(*tdb_.db, member_, usedUp, 2, 1000, today_ + 1h);
    testing::InsertTimesCard(*tdb_.db, testing::TimesCardRow{}.Of(member_).From(day(-1)));  // permanent
    // Starts tomorrow, so it is not yet usable even though it expires within the window.
    testing::InsertTimesCard(*tdb_.db, testing::TimesCardRow{}.Of(member_).From(day(1)).Through(day(3)));
    testing::VoidTimesCard(*tdb_.db, cardExpiringIn(3));
    const uint64_t gone = testing::InsertMember(*tdb_.db, "13800000009");
    // The card has uses left and a due date; it is the deletion of its member below that keeps it
    // out.
    cardExpiringIn(3, 10, gone);
    testing::DeleteMember(*tdb_.db, gone);
    cardExpiringIn(-1);  // expired yesterday
    cardExpiringIn(8);   // beyond the default 7 days

    EXPECT_EQ(scan(), 1);
    EXPECT_EQ(remindedCards(), std::vector<uint64_t>{due});
}

TEST_P(TimesCardExpiringScannerTest, LooksAheadTheClampedNumberOfDays) {
    if (!Ready()) return;
    // Creation order sets the id order the cases expect: today, a year ahead, 366 days ahead,
    // tomorrow.
    const uint64_t expiresToday = cardExpiringIn(0);
    const uint64_t inAYear = cardExpiringIn(365);
    cardExpiringIn(366);
    const uint64_t tomorrow = cardExpiringIn(1);

    struct Case {
        int64_t advanceDays;
        std::vector<uint64_t> reminded;  // so far, in id order
    };
    // Messages add up from case to case, so each list holds everything reminded so far. -3 acts as
    // 0 and reaches today only; 400 acts as 365, which takes in the card a year ahead and leaves
    // out the one at 366.
    for (const Case& c : std::vector<Case>{{-3, {expiresToday}},
                                           {0, {expiresToday}},
                                           {400, {expiresToday, inAYear, tomorrow}}}) {
        config_.cfg->Set(keys::ReminderTimesCardAdvanceDays, c.advanceDays);
        scan();
        EXPECT_EQ(remindedCards(), c.reminded) << "advance days " << c.advanceDays;
    }
}

TEST_P(TimesCardExpiringScannerTest, TakesPartOnlyWhileSwitchedOn) {
    if (!Ready()) return;
    EXPECT_EQ(scanner_->Name(), "times_card_expiring");
    EXPECT_TRUE(scanner_->Enabled());
    // The same scanner object sees the change, since Enabled reads the configuration on each call.
    config_.cfg->Set(keys::ReminderTimesCardEnabled, false);
    EXPECT_FALSE(scanner_->Enabled());
}

TL_INSTANTIATE_FOR_ENGINES(TimesCardExpiringScannerTest);

}  // namespace
}  // namespace tellam::service
