/*
 * Checks both halves of a message's buttons without a database: a registry builds them from the
 * message's type, target and member, and an opener set carries one out by its key. The builder
 * tests compare whole lists, so order matters as well as content. The opener tests begin with a
 * set that refuses everything and then replace one entry.
 */
#include "controller/notification_actions.h"

#include <gtest/gtest.h>

namespace tellam::controller {
namespace {

model::Notification Message(std::string type, std::string targetType, uint64_t targetID, uint64_t memberID) {
    model::Notification n;
    n.Type = model::NotificationType(type);
    n.TargetType = model::NotificationTargetType(targetType);
    n.TargetID = targetID;
    n.MemberID = memberID;
    return n;
}

// The registration order fixes the button order: updater, card, member.
std::shared_ptr<NotificationActionRegistry> Registered() {
    auto r = NewNotificationActionRegistry();
    RegisterNotificationActionProviders(*r, NewUpdaterNotificationActionProvider(),
                                        NewTimesCardNotificationActionProvider(),
                                        NewMemberNotificationActionProvider());
    return r;
}

TEST(NotificationActions, ButtonsFollowTypeTargetAndMemberInRegistrationOrder) {
    const NotificationAction card{"open_times_card", "查看计次卡", 7};
    const NotificationAction member{"open_member", "查看会员", 3};
    const NotificationAction update{"open_updater", "检查更新", 0};
    struct Case {
        const char* name;
        model::Notification n;
        std::vector<NotificationAction> want;
    };
    // A card button needs the type, the target type and a nonzero target id together; losing one
    // drops that button alone. The member button depends only on a nonzero member id, so even an
    // unknown type gets it. Types are matched by exact case.
    const std::vector<Case> cases{
        {"card of a member", Message("times_card_expiring", "times_card", 7, 3), {card, member}},
        {"card without target type", Message("times_card_expiring", "none", 7, 3), {member}},
        {"card without target id", Message("times_card_expiring", "times_card", 0, 3), {member}},
        {"update", Message("update_available", "none", 0, 0), {update}},
        {"type in another case", Message("Update_Available", "none", 0, 0), {}},
        {"unknown type, no member", Message("birthday", "none", 0, 0), {}},
        {"unknown type of a member", Message("birthday", "none", 0, 3), {member}},
    };
    auto registry = Registered();
    for (const auto& c : cases) EXPECT_EQ(registry->Build(c.n), c.want) << c.name;

    // Target id 0 is still written out in the JSON for an action that has no target.
    nlohmann::json j = registry->Build(Message("update_available", "none", 0, 0));
    EXPECT_EQ(j, nlohmann::json::parse(R"([{"key":"open_updater","label":"检查更新","targetId":0}])"));
}

TEST(NotificationActions, AnAbsentProviderIsIgnored) {
    NotificationActionRegistry r;
    // Registering null adds nothing and does not break a later build: the member id 5 gives no
    // button until the member provider is registered, then exactly one.
    r.Register(nullptr);
    EXPECT_TRUE(r.Build(Message("update_available", "none", 0, 5)).empty());
    r.Register(NewMemberNotificationActionProvider());
    EXPECT_EQ(r.Build(Message("update_available", "none", 0, 5)).size(), 1u);
}

TEST(NotificationActions, OpenersAreUnavailableUntilTheirScreensExist) {
    auto openers = UnavailableNotificationActionOpeners();
    // A known key fails with the not-yet-open text, while an unknown one such as open_bill gets a
    // different text asking for an upgrade.
    for (const char* key : {"open_updater", "open_member", "open_times_card"}) {
        auto st = OpenNotificationAction(openers, {key, "", 1});
        ASSERT_FALSE(st) << key;
        EXPECT_EQ(st.error().Text(), "尚未开放");
    }
    auto st = OpenNotificationAction(openers, {"open_bill", "", 1});
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "该消息包含暂不支持的操作，请升级客户端");
}

TEST(NotificationActions, AnActionOpensItsTargetThroughItsOpener) {
    struct Recorder : MemberDetailOpener {
        Status OpenDetailWindow(uint64_t id) override {
            opened.push_back(id);
            return Ok();
        }
        std::vector<uint64_t> opened;
    };
    auto rec = std::make_shared<Recorder>();
    auto openers = UnavailableNotificationActionOpeners();
    // Only the member entry is replaced, so the recorded 42 shows that the key chose this opener
    // and the action's target id was passed to it.
    openers.Member = rec;
    EXPECT_TRUE(OpenNotificationAction(openers, {"open_member", "查看会员", 42}));
    EXPECT_EQ(rec->opened, std::vector<uint64_t>{42});
}

}  // namespace
}  // namespace tellam::controller
