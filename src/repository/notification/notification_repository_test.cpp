/*
 * These tests run the repository against a real database, once for each engine the suite is
 * instantiated with. SetUp opens the database and migrates the notification table, and the helpers
 * then store messages at chosen minutes and reduce a listed page to its ids. Because every time is
 * passed in, order and stored read times can be compared exactly.
 */
#include "repository/notification/notification_repository.h"

#include <gtest/gtest.h>

#include "platform/sql/schema.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::Notification;
using std::chrono::system_clock;
using testing::Engine;

// 2024-05-01 10:00:00 +08:00 plus `minutes`.
system_clock::time_point At(int minutes) {
    // At(3) is 10:03 that day, the same on every run.
    return system_clock::time_point(std::chrono::seconds(1714528800)) + std::chrono::minutes(minutes);
}

Notification Message(std::string key, std::string type = "update_available") {
    Notification n;
    n.Type = model::NotificationType(type);
    n.Title = "标题 " + key;
    n.Content = "<b>正文</b> " + key;
    // The key is moved last because the title and the content are built from it.
    n.DedupKey = std::move(key);
    return n;
}

class NotificationRepositoryTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        tdb_ = testing::OpenTestDatabase(GetParam());
        // The skip also returns from SetUp, so `repo_` stays null and the test body does not run.
        if (!tdb_.skipReason.empty()) GTEST_SKIP() << tdb_.skipReason;
        ASSERT_TRUE(tdb_.db);
        ASSERT_TRUE(platform::sql::MigrateTable(*tdb_.db, Notification::Table()));
        repo_ = NewNotificationRepository(tdb_.db);
    }

    // Stores a message created at `minute`; its id.
    uint64_t Add(std::string key, int minute, std::string type = "update_available") {
        Notification n = Message(std::move(key), std::move(type));
        auto created = repo_->CreateIfAbsent(n, At(minute));
        // A duplicate key is a successful call that yields false, so both the result and its value
        // are checked. The error is read only when there is no value.
        EXPECT_TRUE(created && *created) << (created ? "not created" : created.error().Text());
        return n.ID;
    }

    std::vector<uint64_t> Ids(const NotificationQuery& q, int64_t* total = nullptr) {
        auto page = repo_->List(q);
        EXPECT_TRUE(page) << page.error().Text();
        std::vector<uint64_t> out;
        // On failure `total` is left untouched, so the caller's starting value shows that no count
        // arrived.
        if (!page) return out;
        for (const auto& n : page->Rows) out.push_back(n.ID);
        if (total) *total = page->Total;
        return out;
    }

    testing::TestDatabase tdb_;
    std::shared_ptr<NotificationRepository> repo_;
};

TEST_P(NotificationRepositoryTest, OneKeyIsStoredOnceEvenAfterItsMessageWasDeleted) {
    Notification first = Message("update_available:1.2.0");
    ASSERT_EQ(repo_->CreateIfAbsent(first, At(0)).value(), true);
    EXPECT_GT(first.ID, 0u);

    Notification again = Message("update_available:1.2.0");
    again.Title = "另一个标题";
    EXPECT_EQ(repo_->CreateIfAbsent(again, At(0)).value(), false);
    // An ignored insert leaves the caller's object without an id, so a caller can't mistake it for
    // the stored row.
    EXPECT_EQ(again.ID, 0u);

    auto stored = repo_->FindByID(first.ID).value();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Title, "标题 update_available:1.2.0");
    EXPECT_EQ(stored->Content, "<b>正文</b> update_available:1.2.0") << "texts are stored as given";
    EXPECT_EQ(stored->TargetType, "none");
    EXPECT_FALSE(stored->IsRead());

    ASSERT_EQ(repo_->Delete(first.ID, At(1)).value(), 1);
    EXPECT_FALSE(repo_->FindByID(first.ID).value());
    EXPECT_FALSE(repo_->Exists(first.ID).value());
    EXPECT_EQ(repo_->Delete(first.ID, At(2)).value(), 0);
    // The deleted row still holds the key, so this insert is ignored like the earlier duplicate.
    Notification revived = Message("update_available:1.2.0");
    EXPECT_EQ(repo_->CreateIfAbsent(revived, At(4)).value(), false) << "a deleted message never comes back";
}

TEST_P(NotificationRepositoryTest, ReadStateChangesOnlyWhenItDiffers) {
    uint64_t a = Add("a", 0), b = Add("b", 1), gone = Add("gone", 2);
    ASSERT_EQ(repo_->Delete(gone, At(3)).value(), 1);
    // Three messages were stored unread, but the deleted one no longer counts.
    EXPECT_EQ(repo_->UnreadCount().value(), 2);

    EXPECT_EQ(repo_->MarkRead(a, At(10)).value(), 1);
    EXPECT_EQ(repo_->MarkRead(a, At(11)).value(), 0);
    // The second call at minute 11 matched no row, so the time of the first reading stands.
    EXPECT_EQ(repo_->FindByID(a).value()->ReadAt, At(10));
    EXPECT_EQ(repo_->MarkRead(gone, At(11)).value(), 0);
    EXPECT_EQ(repo_->UnreadCount().value(), 1);

    EXPECT_EQ(repo_->MarkUnread(b, At(12)).value(), 0);
    EXPECT_EQ(repo_->MarkUnread(a, At(12)).value(), 1);
    // Message a was just put back to unread and b was never read, so two rows change; the deleted
    // message is unread too but stays out.
    EXPECT_EQ(repo_->MarkAllRead(At(13)).value(), 2);
    EXPECT_EQ(repo_->MarkAllRead(At(14)).value(), 0);
    EXPECT_EQ(repo_->UnreadCount().value(), 0);
    EXPECT_EQ(repo_->FindByID(b).value()->ReadAt, At(13));
}

TEST_P(NotificationRepositoryTest, ListsFilterPageAndOrderNewestFirst) {
    // Created out of id order; two share one instant.
    uint64_t card = Add("times_card_expiring:7:2024-05-08", 5, "times_card_expiring");
    uint64_t old = Add("update_available:1.0.0", 1);
    uint64_t twinA = Add("update_available:1.1.0", 3);
    uint64_t twinB = Add("update_available:1.2.0", 3);
    // At minute 9 this is the newest message, so it would head every unfiltered list if deleted
    // rows slipped in.
    uint64_t gone = Add("update_available:0.9.0", 9);
    ASSERT_EQ(repo_->Delete(gone, At(10)).value(), 1);
    ASSERT_EQ(repo_->MarkRead(old, At(10)).value(), 1);

    struct Case {
        const char* name;
        NotificationQuery q;
        std::vector<uint64_t> ids;
        int64_t total;
    };
    // The query values are page, page size, read state and type; a size of 0 lists everything.
    // Page 2 of size 2 skips two rows and leaves twinA and old. The last case asks for an offset
    // beyond 64 bits and must still give no rows and the full total.
    const std::vector<Case> cases{
        {"everything", {}, {card, twinB, twinA, old}, 4},
        {"unread", {0, 0, false, ""}, {card, twinB, twinA}, 3},
        {"read", {0, 0, true, ""}, {old}, 1},
        {"by type", {0, 0, std::nullopt, "times_card_expiring"}, {card}, 1},
        {"type and state", {0, 0, false, "update_available"}, {twinB, twinA}, 2},
        {"first page", {1, 2, std::nullopt, ""}, {card, twinB}, 4},
        {"second page", {2, 2, std::nullopt, ""}, {twinA, old}, 4},
        {"past the end", {3, 2, std::nullopt, ""}, {}, 4},
        {"offset too large to compute", {INT64_MAX, 100, std::nullopt, ""}, {}, 4},
    };
    for (const auto& c : cases) {
        // No real count is -1, so a total that was never written fails the comparison.
        int64_t total = -1;
        EXPECT_EQ(Ids(c.q, &total), c.ids) << c.name;
        EXPECT_EQ(total, c.total) << c.name;
    }
}

TL_INSTANTIATE_FOR_ENGINES(NotificationRepositoryTest);

}  // namespace
}  // namespace tellam::repository
