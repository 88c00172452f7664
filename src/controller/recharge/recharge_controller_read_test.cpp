/*
 * Tests what happens to a recharge once it is stored: reading it, copying its message, cancelling
 * it and opening its windows. Most tests insert the rows directly and then call the controller,
 * comparing the answer with what the fixture's clipboard, event record and window opener have
 * noted. Refusals are checked next to the successes, along with the absence of side effects where
 * that matters.
 */
#include "controller/recharge/testing/recharge_controller_fixture.h"

namespace tellam::controller {
namespace {

// The same fixture under a suite name of its own: a fixture class is one
// per suite across the program.
class RechargeReadTest : public RechargeControllerTest {};

TEST_P(RechargeReadTest, GetShowsTheRechargeItsGrantsAndAGoneMemberAsEmpty) {
    const uint64_t wash = testing::InsertItem(*db_, "洗车", 3000, 2500);
    const uint64_t id = AddRecharge(RechargeSpec().Channel("").Amounts(10000, 1000));
    // Three uses of the item, tied to the recharge by its id; both reads below look at this same
    // grant.
    testing::InsertGrant(*db_, member_, wash, 3, std::nullopt, clock_.Now() - 1h, id);

    auto off = c_->Get(id);
    ASSERT_TRUE(off) << off.error().Text();
    EXPECT_EQ(off->PayChannel, "cash") << "a recharge stored without a channel was paid in cash";
    ASSERT_TRUE(off->GiftItems.has_value());
    EXPECT_TRUE(off->GiftItems->empty()) << "gifts switched off: an empty list";
    EXPECT_FALSE(off->Pack.has_value());
    EXPECT_FALSE(off->CancelAdmin.has_value());

    // Flipped on the live config: the same controller answers differently on its next call,
    // without being rebuilt.
    config_.cfg->Set(infra::config::keys::PosGiftItemEnabled, true);
    auto on = c_->Get(id);
    ASSERT_TRUE(on) << on.error().Text();
    ASSERT_EQ(on->GiftItems->size(), 1u);
    // Not "洗车", the name the item was inserted with, so the answer does not take the name from the
    // item.
    EXPECT_EQ((*on->GiftItems)[0].ItemName, "赠送项目");
    EXPECT_EQ((*on->GiftItems)[0].RemainingTimes, 3);

    testing::DeleteMember(*db_, member_);
    auto gone = c_->Get(id);
    ASSERT_TRUE(gone) << gone.error().Text();
    // The recharge keeps the id of the deleted member, while the nested Member falls back to its
    // empty values.
    EXPECT_EQ(gone->MemberID, member_);
    EXPECT_EQ(gone->Member.ID, 0u);
    EXPECT_EQ(gone->Member.Nickname, "");

    EXPECT_EQ(c_->Get(0).error().Text(), "充值记录ID不能为空");
    EXPECT_EQ(c_->Get(9999).error().Text(), "充值记录不存在");
}

TEST_P(RechargeReadTest, CopyMessageOfANormalRechargeOnly) {
    const uint64_t normal = AddRecharge(RechargeSpec().Amounts(30000, 0));
    const uint64_t canceled = AddRecharge(RechargeSpec().Status("canceled"));

    auto text = c_->CopyMessage(normal);
    ASSERT_TRUE(text) << text.error().Text();
    // Amounts are stored in hundredths: 30000 reads as 300.00.
    EXPECT_EQ(*text, "会员小王 充值 300.00 元 余额 300.00 元");
    // Two separate writes in this order, the WeChat ID first, which leaves the message as the
    // current clipboard content.
    EXPECT_EQ(Copied(), (std::vector<std::string>{"wx_wang", *text}));

    EXPECT_TRUE(c_->CopyMessage(canceled).error().Is(ErrCanceledRechargeNoCopy));
    EXPECT_EQ(c_->CopyMessage(0).error().Text(), "充值记录ID不能为空");
    EXPECT_EQ(c_->CopyMessage(9999).error().Text(), "充值记录不存在");

    // Without a WeChat ID the message is the only write; it fails.
    ASSERT_TRUE(db_->Exec("UPDATE `members` SET `wechat_id` = '' WHERE `id` = ?", {member_}));
    // Had the ID not been cleared, the one prepared failure would have met the write of the ID
    // instead of the message.
    clipboard_.FailNext(Error::New("剪贴板被占用"));
    EXPECT_TRUE(c_->CopyMessage(normal).error().Is(service::ErrClipboardWriteFailed));
}

TEST_P(RechargeReadTest, CancelTellsEveryWindowAndASecondOneIsRefused) {
    RechargeCreateRequest r = Custom(10000, 1000);
    auto done = c_->Create(r);
    ASSERT_TRUE(done) << done.error().Text();

    ASSERT_TRUE(c_->Cancel({done->ID, "  顾客反悔 "}));
    auto stored = c_->Get(done->ID);
    ASSERT_TRUE(stored) << stored.error().Text();
    EXPECT_EQ(stored->Status, "canceled");
    EXPECT_EQ(stored->CancelRemark, "顾客反悔");
    ASSERT_TRUE(stored->CancelAdmin.has_value());
    EXPECT_EQ(stored->CancelAdmin->Username, "admin");
    auto saved = s_.Emitted(std::string(kRechargeSaved));
    // One event although a create ran too: Create emits nothing, and this one belongs to the
    // cancel.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].data, true);

    Status again = c_->Cancel({done->ID, ""});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().Text(), "该笔充值已撤销");
    // Still one, because the refused cancel returned before reaching the emit.
    EXPECT_EQ(s_.Emitted(std::string(kRechargeSaved)).size(), 1u);
}

TEST_P(RechargeReadTest, TheRechargeWindowIsOneWindowThatSwitchesMembers) {
    ASSERT_TRUE(c_->OpenRechargeWindow(0));
    ASSERT_TRUE(c_->ShowRechargeWindow(7, Present::Yes));
    // Both calls reach the opener as requests of their own; that they mean one window shows in the
    // shared name "recharge".
    ASSERT_EQ(windows_->requests.size(), 2u);
    WindowRequest plain = RechargeWindow(0, Present::No);
    // The last three fields that differ between the requests are the path, the switch id and, at
    // the end, the `present` flag.
    EXPECT_EQ(testing::Fields(windows_->requests[0]),
              std::tuple(std::string("recharge"), std::string("/recharge"), std::string("会员充值"), 1080, 700, 1080,
                         700, std::string("recharge"), std::string("recharge-member-switch"), uint64_t{0},
                         std::string(), false));
    EXPECT_EQ(testing::Fields(windows_->requests[1]),
              std::tuple(std::string("recharge"), std::string("/recharge?memberId=7"), std::string("会员充值"), 1080,
                         700, 1080, 700, std::string("recharge"), std::string("recharge-member-switch"), uint64_t{7},
                         std::string(), true));
    EXPECT_EQ(testing::Fields(plain), testing::Fields(windows_->requests[0]));

    windows_->ready = false;
    EXPECT_TRUE(c_->OpenRechargeWindow(3).error().Is(ErrAppNotReady));
}

TEST_P(RechargeReadTest, EachRechargeHasItsOwnDetailWindow) {
    const uint64_t id = AddRecharge(RechargeSpec());
    ASSERT_TRUE(c_->OpenDetailWindow(id));
    ASSERT_EQ(windows_->requests.size(), 1u);
    const std::string n = std::to_string(id);
    // The switch event is empty and its id 0: a detail window is never switched to another
    // recharge.
    EXPECT_EQ(testing::Fields(windows_->requests[0]),
              std::tuple("recharge-detail-" + n, "/recharge-detail/" + n, "充值详情 · #" + n, 760, 680, 640, 600,
                         std::string("recharge-detail"), std::string(), uint64_t{0}, std::string(), false));

    EXPECT_EQ(c_->OpenDetailWindow(0).error().Text(), "充值记录ID不能为空");
    EXPECT_EQ(c_->OpenDetailWindow(9999).error().Text(), "充值记录不存在");
    windows_->ready = false;
    EXPECT_TRUE(c_->OpenDetailWindow(id).error().Is(ErrAppNotReady));
    // The count stays at the first opening; neither the refused ids nor the opener that was not
    // ready added a request.
    EXPECT_EQ(windows_->requests.size(), 1u);
}

// A parameterized suite needs its own instantiation; the one for the base fixture does not cover
// this derived suite.
TL_INSTANTIATE_FOR_ENGINES(RechargeReadTest);

}  // namespace
}  // namespace tellam::controller
