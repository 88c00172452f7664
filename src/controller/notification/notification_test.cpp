/*
 * Exercises the notification controller over a real service and repository, so that counts,
 * filters and errors come from stored rows. Tests publish through the service, act through the
 * controller, then compare the answers with the recorded events and window requests. The last test
 * sends JSON arguments through a service table instead of calling the controller directly.
 */
#include "controller/notification/notification.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "base/validation_error.h"
#include "base/time_text.h"
#include "platform/shell/service_table.h"
#include "platform/sql/schema.h"
#include "testing/field_errors.h"
#include "testing/migrated_database.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using testing::FieldErrors;

using testing::Engine;

// The key must differ between messages that should coexist, since a repeated one creates nothing.
// The script text as content lets the list test show that it comes back unaltered.
model::Notification Message(std::string key, std::string type = "update_available", uint64_t member = 0) {
    model::Notification n;
    n.Type = model::NotificationType(type);
    n.Title = "发现新版本";
    n.Content = "<script>alert(1)</script>";
    n.DedupKey = std::move(key);
    n.MemberID = member;
    return n;
}

// The message centre over a fresh database on each engine, with the login,
// the popup windows and the events faked.
class NotificationControllerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        tdb_ = testing::OpenTestDatabase(GetParam());
        // An engine that cannot be used here gives a reason and skips the test; with no reason
        // given, a missing database is a failure.
        if (!tdb_.skipReason.empty()) GTEST_SKIP() << tdb_.skipReason;
        ASSERT_TRUE(tdb_.db);
        ASSERT_TRUE(platform::sql::MigrateTable(*tdb_.db, model::Notification::Table()));
        service = service::NewNotificationService(repository::NewNotificationRepository(tdb_.db), base::SystemClock());
        // Registered as updater, card, member; the button order expected in the list test follows
        // from this.
        service::RegisterNotificationActionProviders(*service->Actions(),
                                                     service::NewUpdaterNotificationActionProvider(),
                                                     service::NewTimesCardNotificationActionProvider(),
                                                     service::NewMemberNotificationActionProvider());
        centre = NewNotification(service, std::make_shared<Guard>(sessions, nullptr), windows,
                                 infra::validator::New().value(), events.events);
        // The controller checks the login first in each method, so without this session the calls
        // would answer 未登录.
        ASSERT_TRUE(sessions->Set({5, "cashier5", "", "cashier", {}}));
    }

    // Needs a key not yet stored, or the creation check fails. The id is read from the first row
    // of a one-row page, which relies on the list putting the newest message first.
    uint64_t Publish(model::Notification n) {
        auto created = service->CreateIfAbsent(n);
        EXPECT_TRUE(created && *created);
        return service->List({1, 1, std::nullopt, ""}).value().Rows.at(0).ID;
    }

    size_t Changes() const {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise; both the event name and the value
        // true must agree.
        for (const auto& e : events.all) n += e == testing::RecordedEvents::Event{"notification-changed", true};
        return n;
    }

    // Declared first and so destroyed last, after the service and the controller that work on its
    // database.
    testing::TestDatabase tdb_;
    std::shared_ptr<infra::session::SessionManager> sessions =
        std::make_shared<infra::session::SessionManager>(infra::logger::NewDiscard(), "");
    std::shared_ptr<testing::FakeWindows> windows = std::make_shared<testing::FakeWindows>();
    testing::RecordedEvents events;
    std::shared_ptr<service::NotificationService> service;
    std::shared_ptr<NotificationController> centre;
};

TEST_P(NotificationControllerTest, APublishedKeyExistsOnceAndReadingItMovesTheUnreadCount) {
    ASSERT_EQ(service->CreateIfAbsent(Message("update_available:2.0.0")).value(), true);
    // The same key again is no error: the call succeeds with false and stores nothing, which is
    // why the unread count below is 1. An empty key, by contrast, is an error.
    ASSERT_EQ(service->CreateIfAbsent(Message("update_available:2.0.0")).value(), false);
    EXPECT_FALSE(service->CreateIfAbsent(Message("")));
    EXPECT_EQ(centre->UnreadCount().value(), 1);
    EXPECT_TRUE(events.all.empty()) << "publishing announces nothing itself";

    const uint64_t id = centre->List({}).value().List.at(0).ID;
    ASSERT_TRUE(centre->MarkRead(id));
    EXPECT_EQ(centre->UnreadCount().value(), 0);
    EXPECT_EQ(Changes(), 1u);
    ASSERT_TRUE(centre->MarkRead(id)) << "already read: no error";
    EXPECT_EQ(Changes(), 1u) << "and no event";

    ASSERT_TRUE(centre->MarkUnread(id));
    EXPECT_EQ(centre->UnreadCount().value(), 1);
    EXPECT_EQ(Changes(), 2u);

    // The one message is unread again at this point, so the first call changes 1 and emits the
    // third event. The second finds nothing to change and the event count stays at 3.
    EXPECT_EQ(centre->MarkAllRead().value(), 1);
    EXPECT_EQ(Changes(), 3u);
    EXPECT_EQ(centre->MarkAllRead().value(), 0);
    EXPECT_EQ(Changes(), 3u);
}

TEST_P(NotificationControllerTest, ListFillsDefaultsValidatesAndFilters) {
    for (int i = 0; i < 12; ++i) Publish(Message("update_available:1." + std::to_string(i)));
    // The thirteenth message is the only one with a card target and a member, and the only one
    // marked read, so each filter below has a known answer.
    const uint64_t card = Publish([] {
        auto n = Message("times_card_expiring:9:2024-06-01", "times_card_expiring", 3);
        n.TargetType = model::NotificationTargetType("times_card");
        n.TargetID = 9;
        return n;
    }());
    ASSERT_TRUE(centre->MarkRead(card));

    // Zeros stand for an omitted page and size and become 1 and 10: ten rows come back, while the
    // total still counts all 12 + 1 = 13.
    auto first = centre->List({0, 0, std::nullopt, ""});
    ASSERT_TRUE(first) << first.error().Text();
    EXPECT_EQ(first->Total, 13);
    EXPECT_EQ(first->List.size(), 10u);

    auto read = centre->List({1, 5, true, ""}).value();
    ASSERT_EQ(read.Total, 1);
    const auto& r = read.List.at(0);
    EXPECT_EQ(r.ID, card);
    EXPECT_TRUE(r.IsRead);
    ASSERT_TRUE(r.ReadAt);
    using Key = model::NotificationActionKey;
    // The card button carries the target id 9 and the member button the member id 3.
    EXPECT_EQ(r.Actions, (std::vector<NotificationAction>{{Key(Key::kOpenTimesCard), "查看计次卡", 9},
                                                          {Key(Key::kOpenMember), "查看会员", 3}}));

    // A size of 100 is the largest accepted. The read card message is filtered out, leaving 13 - 1
    // = 12.
    auto unread = centre->List({1, 100, false, "update_available"}).value();
    EXPECT_EQ(unread.Total, 12);
    nlohmann::json j = unread.List.at(0);
    // An unread message has its read time present as null, not left out of the JSON.
    EXPECT_EQ(j["readAt"], nullptr);
    EXPECT_EQ(j["isRead"], false);
    EXPECT_EQ(j["content"], "<script>alert(1)</script>") << "texts travel as plain data";
    EXPECT_EQ(j["actions"], nlohmann::json::parse(R"([{"key":"open_updater","label":"检查更新","targetId":0}])"));
    EXPECT_TRUE(base::ParseTimeText(j["createdAt"].get<std::string>()));

    // No match still yields an empty array for the list, not null.
    nlohmann::json none = centre->List({1, 10, std::nullopt, "nothing"}).value();
    EXPECT_EQ(none, nlohmann::json::parse(R"({"total":0,"list":[]})"));

    // One above the limit of 100 is refused, not cut down to it.
    EXPECT_EQ(FieldErrors(centre->List({1, 101, std::nullopt, ""}).error()),
              (std::vector<base::FieldError>{{"pageSize", "每页条数必须小于或等于100"}}));
    // Negative numbers are not replaced by defaults, and 33 characters is one over the type limit.
    // All three errors are reported together, in field order.
    EXPECT_EQ(FieldErrors(centre->List({-1, -1, std::nullopt, std::string(33, 't')}).error()),
              (std::vector<base::FieldError>{{"page", "页码最小只能为1"},
                                               {"pageSize", "每页条数最小只能为1"},
                                               {"type", "消息类型长度不能超过32个字符"}}));
}

TEST_P(NotificationControllerTest, ZeroAndMissingIdsAreRefusedWithoutEvents) {
    // Deleting gives an id that once existed. Its single event is the baseline that the refused
    // calls must not raise.
    const uint64_t id = Publish(Message("k"));
    ASSERT_TRUE(centre->Delete(id));
    EXPECT_EQ(Changes(), 1u);

    const std::vector<std::pair<const char*, std::function<Status(uint64_t)>>> calls{
        {"Get", [&](uint64_t i) -> Status {
             // Get answers a message where the others answer a plain status, so its error is
             // carried over to fit the shared signature.
             auto r = centre->Get(i);
             if (!r) return Fail(r.error());
             return Ok();
         }},
        {"OpenDetailWindow", [&](uint64_t i) { return centre->OpenDetailWindow(i); }},
        {"MarkRead", [&](uint64_t i) { return centre->MarkRead(i); }},
        {"MarkUnread", [&](uint64_t i) { return centre->MarkUnread(i); }},
        {"Delete", [&](uint64_t i) { return centre->Delete(i); }},
    };
    for (const auto& [name, call] : calls) {
        // Zero is refused by the controller's own check; a deleted id and one never used both get
        // the not-found text.
        EXPECT_EQ(call(0).error().Text(), "消息ID不能为空") << name;
        EXPECT_EQ(call(id).error().Text(), "消息不存在") << name << " on a deleted message";
        EXPECT_EQ(call(id + 1000).error().Text(), "消息不存在") << name;
    }
    EXPECT_EQ(Changes(), 1u);
    EXPECT_TRUE(windows->requests.empty());

    // With the session cleared the login check comes first, so even opening a window is refused.
    ASSERT_TRUE(sessions->Clear());
    EXPECT_EQ(centre->UnreadCount().error().Text(), "未登录");
    EXPECT_EQ(centre->List({}).error().Text(), "未登录");
    EXPECT_EQ(centre->OpenWindow().error().Text(), "未登录");
}

TEST_P(NotificationControllerTest, WindowsOpenThroughThePoolAndLeaveTheMessageUnread) {
    const uint64_t id = Publish(Message("k"));
    ASSERT_TRUE(centre->OpenWindow());
    ASSERT_TRUE(centre->OpenDetailWindow(id));
    const std::string n = std::to_string(id);
    ASSERT_EQ(windows->requests.size(), 2u);
    EXPECT_EQ(testing::Fields(windows->requests[0]),
              testing::Fields(PopupRequest("notification-center", "/notifications", "消息中心", {800, 700, 600, 520},
                                           "notification-center")));
    EXPECT_EQ(testing::Fields(windows->requests[1]),
              testing::Fields(PopupRequest("notification-detail-" + n, "/notification-detail/" + n,
                                           "消息详情 · #" + n, {520, 660, 480, 420}, "notification-detail")));
    // Asking for the detail window must not touch the read state.
    EXPECT_FALSE(centre->Get(id).value().IsRead);

    // Two separate failures: first the opener is not ready, then it is ready but the window fails
    // to open, each with its own text.
    windows->ready = false;
    EXPECT_EQ(centre->OpenWindow().error().Text(), "应用尚未就绪");
    EXPECT_EQ(centre->OpenDetailWindow(id).error().Text(), "应用尚未就绪");
    windows->ready = true;
    windows->opens = false;
    EXPECT_EQ(centre->OpenWindow().error().Text(), "窗口打开失败，请重试");
}

TEST_P(NotificationControllerTest, BoundMethodsTakeIdsAndRequests) {
    const uint64_t id = Publish(Message("k"));
    platform::shell::ServiceTable table;
    ASSERT_TRUE(table.Bind(BindNotification(centre)));
    auto call = [&](const char* method, nlohmann::json args) {
        return table.Call("Notification", method, args, {}, nullptr);
    };
    // The size is left out and isRead is null, so decoding must accept both; the default size
    // applies and read state is not filtered.
    auto list = call("List", {{{"page", 1}, {"isRead", nullptr}}});
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ((*list)["total"], 1);
    EXPECT_EQ((*list)["list"][0]["id"], id);
    EXPECT_TRUE(call("MarkRead", {id}));
    EXPECT_EQ(call("UnreadCount", nlohmann::json::array()).value(), 0);
    EXPECT_EQ(call("Get", {id}).value()["isRead"], true);
    // The id check holds for calls through the table too, and its text reaches the caller as the
    // error message.
    EXPECT_EQ(call("Delete", {0}).error().message, "消息ID不能为空");
}

// Supplies the engines as parameters; a TEST_P suite runs no test without an instantiation.
TL_INSTANTIATE_FOR_ENGINES(NotificationControllerTest);

}  // namespace
}  // namespace tellam::controller
