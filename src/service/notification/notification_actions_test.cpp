/*
 * Checks which buttons a message gets by giving hand-made messages to a registry that holds the
 * updater, times-card and member providers. The built lists are compared whole, so order, label
 * and target ID count as well as presence. A table drives most cases, one check pins the JSON
 * form, and a second test covers a registry that was given a null provider.
 */
#include "service/notification/notification_actions.h"

#include <gtest/gtest.h>

namespace tellam::service {
namespace {

model::Notification Message(std::string type, std::string targetType, uint64_t targetID, uint64_t memberID) {
    model::Notification n;
    n.Type = model::NotificationType(type);
    n.TargetType = model::NotificationTargetType(targetType);
    n.TargetID = targetID;
    n.MemberID = memberID;
    return n;
}

std::shared_ptr<NotificationActionRegistry> Registered() {
    auto r = NewNotificationActionRegistry();
    // The argument order is the button order the first case below expects: the card's button
    // before the member's.
    RegisterNotificationActionProviders(*r, NewUpdaterNotificationActionProvider(),
                                        NewTimesCardNotificationActionProvider(),
                                        NewMemberNotificationActionProvider());
    return r;
}

TEST(NotificationActions, ButtonsFollowTypeTargetAndMemberInRegistrationOrder) {
    const NotificationAction card{model::NotificationActionKey("open_times_card"), "查看计次卡", 7};
    const NotificationAction member{model::NotificationActionKey("open_member"), "查看会员", 3};
    const NotificationAction update{model::NotificationActionKey("open_updater"), "检查更新", 0};
    struct Case {
        const char* name;
        model::Notification n;
        std::vector<NotificationAction> want;
    };
    // Card and member buttons are decided independently: a target type of "none" or a target ID of
    // 0 drops the card button, while member 3 keeps its own. Types are matched with case, so
    // "Update_Available" gets nothing.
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

    nlohmann::json j = registry->Build(Message("update_available", "none", 0, 0));
    EXPECT_EQ(j, nlohmann::json::parse(R"([{"key":"open_updater","label":"检查更新","targetId":0}])"));
}

TEST(NotificationActions, AnAbsentProviderIsIgnored) {
    NotificationActionRegistry r;
    r.Register(nullptr);
    // Member 5 would earn a button, so the empty list shows that the null registration added
    // nothing. Once the member provider is there, the same message yields exactly one.
    EXPECT_TRUE(r.Build(Message("update_available", "none", 0, 5)).empty());
    r.Register(NewMemberNotificationActionProvider());
    EXPECT_EQ(r.Build(Message("update_available", "none", 0, 5)).size(), 1u);
}

}  // namespace
}  // namespace tellam::service
