/*
 * Drives the two copy methods of CheckoutMessage against a fake clipboard that records texts with
 * their times, and a logger that writes to memory. The tests read back the recorded entries and
 * warnings, so order, pause and failure handling are judged by their effects. The pause is the
 * real default of 300 ms, so the first test takes at least that long.
 */
#include "controller/message/checkout_message.h"

#include <gtest/gtest.h>

#include "platform/shell/headless/fake_clipboard.h"
#include "testing/log_records.h"

namespace tellam::controller {
namespace {

using platform::shell::headless::FakeClipboard;

struct Fixture {
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    FakeClipboard clipboard;
    // Declared after the sink and the clipboard because its initializer uses the one and its
    // lambda points at the other. The captured `this` ties it to this Fixture, which must not be
    // copied or moved.
    CheckoutMessage msg{std::make_shared<infra::logger::Logger>(sink), [this] { return &clipboard; }};

    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& e : clipboard.Entries()) out.push_back(e.text);
        return out;
    }
};

TEST(CheckoutMessageTest, WechatIdFirstThenTheMessageAfterThePause) {
    Fixture f;
    EXPECT_TRUE(f.msg.CopyDetailWithWechat("  wx_abc \n", "会员小王 本次消费 30.00 元"));
    auto e = f.clipboard.Entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].text, "wx_abc");
    EXPECT_EQ(e[1].text, "会员小王 本次消费 30.00 元");
    EXPECT_GE(e[1].at - e[0].at, std::chrono::milliseconds(300));
}

TEST(CheckoutMessageTest, WithoutIdOnlyTheMessageAndNoPause) {
    Fixture f;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(f.msg.CopyDetailWithWechat("   ", ""));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(f.Texts(), std::vector<std::string>{""});  // an empty message is copied too
}

TEST(CheckoutMessageTest, FailedIdCopyGoesOnFailedMessageCopyIsFalse) {
    Fixture f;
    // This failure is spent on the ID, so the message after it still lands and alone decides the
    // result.
    f.clipboard.FailNext(Error::New("剪贴板被占用"));
    EXPECT_TRUE(f.msg.CopyDetailWithWechat("wx", "text"));
    EXPECT_EQ(f.Texts(), std::vector<std::string>{"text"});
    f.clipboard.FailNext(Error::New("剪贴板被占用"));
    EXPECT_FALSE(f.msg.CopyToClipboard("again"));
    auto warnings = testing::Warnings(*f.sink);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0]["msg"], "复制详情：写入微信号到剪贴板失败");
    EXPECT_EQ(warnings[1]["msg"], "消息模板：写入剪贴板失败");
}

TEST(CheckoutMessageTest, NoClipboardBeforeTheShellStarts) {
    auto sink = std::make_shared<infra::logger::MemorySink>();
    CheckoutMessage msg(std::make_shared<infra::logger::Logger>(sink), [] { return nullptr; });
    EXPECT_FALSE(msg.CopyToClipboard("x"));
    EXPECT_FALSE(msg.CopyDetailWithWechat("", "x"));
}

}  // namespace
}  // namespace tellam::controller
