/*
 * Tests the producer through a real message service on a migrated database, and the text building
 * on its own without one. The database tests run for the engines instantiated at the end, and read
 * the stored rows back through the service's List.
 */
#include "service/notification/update_notification_producer.h"

#include <gtest/gtest.h>

#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

class UpdateNotificationProducerTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database the pointers below stay null, so a test has to repeat this
        // check before it uses them.
        if (!Ready()) return;
        notifications_ = NewNotificationService(repository::NewNotificationRepository(tdb_.db), clock_);
        producer_ = NewUpdateNotificationProducer(notifications_);
    }
    std::vector<model::Notification> All() {
        auto page = notifications_->List({1, 50, std::nullopt, ""});
        // A failed read is recorded as a test failure and answered with no rows, so the caller
        // never touches a missing page.
        EXPECT_TRUE(page) << (page ? "" : page.error().Text());
        return page ? page->Rows : std::vector<model::Notification>{};
    }

    base::FakeClock clock_{base::SystemClock().Now()};
    std::shared_ptr<NotificationService> notifications_;
    std::shared_ptr<UpdateNotificationProducer> producer_;
};

TEST_P(UpdateNotificationProducerTest, OneMessagePerVersionWithTheNotesInIt) {
    if (!Ready()) return;
    auto first = producer_->NotifyUpdateAvailable(" V1.5.36 ", "第一行\r\n第二行\r第三行");
    ASSERT_TRUE(first) << first.error().Text();
    EXPECT_TRUE(*first);
    // This spelling normalises to the key already stored for " V1.5.36 ", so nothing is written
    // and the first message keeps its notes.
    EXPECT_FALSE(producer_->NotifyUpdateAvailable("1.5.36", "").value());
    EXPECT_FALSE(producer_->NotifyUpdateAvailable("  ", "x").value()) << "no version, no message";
    auto rows = All();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Title, "发现新版本 v1.5.36");
    EXPECT_EQ(rows[0].DedupKey, "update_available:1.5.36");
    EXPECT_EQ(rows[0].Type.str(), "update_available");
    EXPECT_EQ(rows[0].Content,
              "新版本 v1.5.36 已发布。\n\n更新说明：\n第一行\n第二行\n第三行\n\n点击「检查更新」打开软件更新窗口查看并安装。");
    EXPECT_FALSE(rows[0].IsRead());
}

TEST(UpdateNotification, NotesOfSpacesAreLeftOutAndLongTextsAreCut) {
    EXPECT_EQ(buildUpdateAvailableNotification("2.0.0", normalizeUpdateNotes(" \r\n\n ")).Content,
              "新版本 v2.0.0 已发布。\n\n点击「检查更新」打开软件更新窗口查看并安装。");
    std::string notes;
    // The character takes three bytes in UTF-8, hence the factor 3 below: 2001 characters are cut
    // to 2000 and an ellipsis, while exactly 2000 come back unchanged.
    for (int i = 0; i < 2001; ++i) notes += "字";
    std::string cut = normalizeUpdateNotes(notes);
    EXPECT_EQ(cut, notes.substr(0, 2000 * 3) + "…");
    EXPECT_EQ(normalizeUpdateNotes(notes.substr(0, 2000 * 3)), notes.substr(0, 2000 * 3));
    std::string longVersion(120, '9');
    auto n = buildUpdateAvailableNotification(longVersion, "");
    // The prefix has seven code points, which leaves 93 of the title's 100 for the nines; substr
    // counts bytes, so the prefix goes in with its byte size.
    EXPECT_EQ(n.Title, ("发现新版本 v" + longVersion).substr(0, std::string("发现新版本 v").size() + 93) + "…");
}

TL_INSTANTIATE_FOR_ENGINES(UpdateNotificationProducerTest);

}  // namespace
}  // namespace tellam::service
