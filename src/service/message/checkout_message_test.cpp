/*
 * Checks the message texts and the clipboard writes of a CheckoutMessage fed by fakes. The Fixture
 * holds a fake clipboard, a fixed clock, and store and card sources that read its fields when
 * called, so a case can change them after the message object is built. The table tests take a new
 * Fixture for each case, set a template, compare the whole text and then look at the warnings in
 * the memory sink. Bills and recharges start from complete records, of which a case changes only
 * what it is about.
 */
#include "service/message/checkout_message.h"

#include <gtest/gtest.h>

#include "infra/config/keys.h"
#include "model/dates.h"
#include "platform/shell/headless/fake_clipboard.h"
#include "testing/log_records.h"
#include "testing/temp_config.h"

namespace tellam::service {
namespace {

using platform::shell::headless::FakeClipboard;
namespace keys = infra::config::keys;

// Messages on a fresh configuration, the store "禾岚小店" and, on 2024-03-09,
// count card 12 of 10 uses until 2024-03-31 with 3 used.
struct Fixture {
    // Must stay above msg: members are initialised in the order of their declaration, and msg is
    // built from config, sink and clock.
    testing::TempConfig config;
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    FakeClipboard clipboard;
    // The bills below are dated 7 March. Days counted from the bill up to 31 March would be 25,
    // from this clock they are 23, so the expected texts tell the two apart.
    base::FakeClock clock{model::LocalMidnight(2024, 3, 9) + std::chrono::hours(15)};
    // Once set, each makes its source fail on every call; the error comes back in place of the
    // value.
    std::optional<Error> storeError, cardError, usageError;
    model::TimesCard card = [] {
        model::TimesCard c;
        c.ID = 12;
        c.TotalTimes = 10;
        c.StartDate = model::LocalMidnight(2024, 3, 1);
        c.ExpireDate = model::LocalMidnight(2024, 3, 31);
        return c;
    }();
    // The card's 10 uses less these 3 give the 7 left that the count-card texts expect.
    std::map<uint64_t, int64_t> used{{12, 3}};
    // The ids asked of GetByID, in order; a test can thus see that the card was not read at all.
    std::vector<uint64_t> cardReads;

    // Both functions capture this, so a Fixture must not be copied or moved: the new object's msg
    // would go on reading the fields of the old one.
    TimesCardSource Cards() {
        return {[this](uint64_t id) -> Result<model::TimesCard> {
                    cardReads.push_back(id);
                    if (cardError) return Fail(*cardError);
                    return card;
                },
                [this](const std::vector<uint64_t>& ids) -> Result<std::map<uint64_t, int64_t>> {
                    // The usage must be asked for this one card. Another list fails the running
                    // test, though the call still returns its result.
                    EXPECT_EQ(ids, std::vector<uint64_t>{12});
                    if (usageError) return Fail(*usageError);
                    return used;
                }};
    }
    // The pause is not passed, so the default of 300 ms applies; both timing checks below depend
    // on it.
    CheckoutMessage msg{config.cfg,
                        std::make_shared<infra::logger::Logger>(sink),
                        [this]() -> Result<model::Store> {
                            if (storeError) return Fail(*storeError);
                            model::Store s;
                            s.Name = "禾岚小店";
                            return s;
                        },
                        Cards(),
                        clock,
                        [this] { return &clipboard; }};

    // The texts of the successful writes, oldest first; a failed write leaves no entry.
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
    // A lower bound only, since a sleep may last longer than asked but not shorter.
    EXPECT_GE(e[1].at - e[0].at, std::chrono::milliseconds(300));
}

TEST(CheckoutMessageTest, WithoutIdOnlyTheMessageAndNoPause) {
    Fixture f;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(f.msg.CopyDetailWithWechat("   ", ""));
    // The blanks trim to an empty ID, which skips the ID write and the pause together.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(f.Texts(), std::vector<std::string>{""});  // an empty message is copied too
}

TEST(CheckoutMessageTest, FailedIdCopyGoesOnFailedMessageCopyIsFalse) {
    Fixture f;
    // Hits the ID write alone; the message write after it succeeds, so the call returns true.
    f.clipboard.FailNext(Error::New("剪贴板被占用"));
    EXPECT_TRUE(f.msg.CopyDetailWithWechat("wx", "text"));
    EXPECT_EQ(f.Texts(), std::vector<std::string>{"text"});
    f.clipboard.FailNext(Error::New("剪贴板被占用"));
    EXPECT_FALSE(f.msg.CopyToClipboard("again"));
    auto warnings = testing::Warnings(*f.sink);
    // One warning for each failed write, told apart by its text: the first call logged one
    // although it returned true.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0]["msg"], "复制详情：写入微信号到剪贴板失败");
    EXPECT_EQ(warnings[1]["msg"], "消息模板：写入剪贴板失败");
}

TEST(CheckoutMessageTest, NoClipboardBeforeTheShellStarts) {
    auto sink = std::make_shared<infra::logger::MemorySink>();
    // Config, store and card source can be empty here because the copy methods use only the
    // clipboard source, the logger and the pause.
    CheckoutMessage msg(nullptr, std::make_shared<infra::logger::Logger>(sink), nullptr, {}, base::SystemClock(),
                        [] { return nullptr; });
    EXPECT_FALSE(msg.CopyToClipboard("x"));
    // The empty ID avoids the pause, so this false comes from the message write.
    EXPECT_FALSE(msg.CopyDetailWithWechat("", "x"));
}

BillItemResponse Item(std::string name, int64_t qty) {
    BillItemResponse i;
    i.ItemName = std::move(name);
    i.Quantity = qty;
    return i;
}

// Member 小王 paid 30.00 of 35.00 from the balance and keeps 70.00.
BillResponse MemberBill() {
    BillResponse b;
    b.ID = 3002;
    b.CreatedAt = model::LocalMidnight(2024, 3, 7) + std::chrono::hours(9) + std::chrono::minutes(5);
    b.MemberID = 12;
    b.Member = {12, "小王", "13800000000", "wx_abc"};
    // The reductions of 300, 100 and 100 add up to the 5.00 shown for {优惠}, which is also the gap
    // between 3500 and the 3000 paid. Taking 3000 from a balance of 10000 leaves 7000.
    b.TotalAmount = 3500;
    b.DiscountAmt = 300;
    b.ReductionAmt = 100;
    b.RoundingAmt = 100;
    b.PaidAmount = 3000;
    b.BalancePay = 3000;
    // The expected payment text is still 余额支付: nothing is set in CashPay, so PaymentText passes
    // over the channel and looks at the balance.
    b.PayChannel = model::PayChannel("cash");
    b.PreBalance = 10000;
    b.PostBalance = 7000;
    b.Items = {Item("洗剪吹", 2), Item("染发", 1)};
    return b;
}

// Works on its own copy, so a case can change one field of a shared sample without touching the
// others.
BillResponse Edited(BillResponse b, const std::function<void(BillResponse&)>& edit) {
    edit(b);
    return b;
}

// All 13 placeholders that Build fills. One added there belongs here and in the expected text too.
constexpr const char* kAllCheckout =
    "{会员}|{手机号}|{项目}|{金额}|{原价}|{优惠}|{现金}|{收款方式}|{余额支付}|{余额}|{单号}|{时间}|{门店}";

TEST(CheckoutMessageTest, CheckoutTexts) {
    struct Case {
        const char* name;
        std::string tpl;
        BillResponse bill;
        std::string want;
    } cases[] = {
        {"default template", "", MemberBill(), "会员小王 本次消费 30.00 元 余额 70.00 元"},
        {"blank template is the default", " \n\t ", MemberBill(), "会员小王 本次消费 30.00 元 余额 70.00 元"},
        {"every placeholder", kAllCheckout, MemberBill(),
         "小王|13800000000|洗剪吹 ×2、染发 ×1|30.00|35.00|5.00|0.00|余额支付|30.00|70.00|3002|2024-03-07 09:05|禾岚小店"},
        {"blanks around a template stay", "  {单号}{单号}\n", MemberBill(), "  30023002\n"},
        {"unknown braces stay", "{余额}{剩余次数}{金额 {}{", MemberBill(), "70.00{剩余次数}{金额 {}{"},
        {"a nickname that reads as a placeholder is inserted literally", "{会员}/{单号}",
         Edited(MemberBill(), [](auto& b) { b.Member.Nickname = "{单号}"; }), "{单号}/3002"},
        {"walk-in, paid by WeChat, nothing to show for the member", "[{会员}][{手机号}]{收款方式}{现金}",
         Edited(MemberBill(),
                [](auto& b) {
                    // The blanks in the text come from the cleared Member, since Build does not
                    // read MemberID.
                    b.MemberID = 0;
                    b.Member = {};
                    b.CashPay = 3000;
                    b.BalancePay = 0;
                    b.PayChannel = model::PayChannel("wechat");
                }),
         "[][]微信支付30.00"},
        {"channel wins over the balance; an unknown channel is cash", "{收款方式}",
         Edited(MemberBill(),
                [](auto& b) {
                    // A single fen through the channel is enough to name it, although 3000 came
                    // from the balance.
                    b.CashPay = 1;
                    b.PayChannel = model::PayChannel("paypal");
                }),
         "现金支付"},
        {"nothing paid: no payment text, no items", "<{收款方式}>{项目}",
         Edited(MemberBill(),
                [](auto& b) {
                    // With CashPay and BalancePay both at 0, PaymentText returns an empty text,
                    // while the missing items still show as 无.
                    b.BalancePay = 0;
                    b.Items.clear();
                }),
         "<>无"},
        {"negative amounts keep their sign", "{余额} {优惠}",
         Edited(MemberBill(),
                [](auto& b) {
                    // Minus 5 fen must come out as -0.05: the whole yuan part is 0 and cannot
                    // carry the sign by itself.
                    b.PostBalance = -5;
                    b.DiscountAmt = -350;
                    // {优惠} is the sum of three fields, so the other two are cleared to leave
                    // exactly -350.
                    b.ReductionAmt = b.RoundingAmt = 0;
                }),
         "-0.05 -3.50"},
    };
    for (const auto& c : cases) {
        Fixture f;
        // Set after msg was built, which works because the template is read at each Build.
        f.config.cfg->Set(keys::TemplateCheckout, c.tpl);
        EXPECT_EQ(f.msg.Build(c.bill), c.want) << c.name;
        // The fallback to the default template is normal and must not be logged.
        EXPECT_TRUE(testing::Warnings(*f.sink).empty()) << c.name;
    }
}

TEST(CheckoutMessageTest, UnreadableStoreLeavesOnlyTheStoreBlank) {
    Fixture f;
    f.storeError = Error::New("数据库不可用");
    f.config.cfg->Set(keys::TemplateCheckout, "[{门店}] {金额}");
    // The amount stands after the store in the template, showing that rendering goes on past the
    // blank.
    EXPECT_EQ(f.msg.Build(MemberBill()), "[] 30.00");
    auto warnings = testing::Warnings(*f.sink);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]["msg"], "消息模板：读取门店信息失败，{门店} 留空");
    EXPECT_EQ(warnings[0]["error"], "数据库不可用");
}

BillResponse CardBill() {
    return Edited(MemberBill(), [](auto& b) {
        b.TimesCardID = 12;
        b.TimesCardDesc = "洗车卡 #12 · 10次·1个月卡 2024-03-01~2024-03-31";
        // The total stays at 3500, so {原价} still shows 35.00 on a bill where nothing was paid.
        b.PaidAmount = b.BalancePay = 0;
        b.Items = {Item("洗车", 2)};
    });
}

// The 11 placeholders of BuildTimesCard, then {余额}, which only Build knows and which must
// therefore stay as written.
constexpr const char* kAllCard = "{会员}|{手机号}|{项目}|{次数}|{剩余次数}|{剩余天数}|{卡}|{原价}|{单号}|{时间}|{门店}|{余额}";

// The 23 days run from 9 to 31 March with both ends counted; a card that expired on 8 March gives
// 0, not a negative number. Likewise 11 uses on a card of 10 give 0 and not -1.
TEST(CheckoutMessageTest, CountCardTexts) {
    struct Case {
        const char* name;
        std::string tpl;
        std::function<void(Fixture&)> setup;
        BillResponse bill;
        std::string want;
    } cases[] = {
        {"default template", "", [](Fixture&) {}, CardBill(), "会员小王 本次消费 洗车 2 次，剩余 7 次"},
        {"every placeholder; another kind's stays", kAllCard, [](Fixture&) {}, CardBill(),
         "小王|13800000000|洗车|2|7|23|洗车卡 #12|35.00|3002|2024-03-07 09:05|禾岚小店|{余额}"},
        {"a permanent card", "{剩余天数}", [](Fixture& f) { f.card.ExpireDate.reset(); }, CardBill(), "永久"},
        {"an expired card has 0 days", "{剩余天数}",
         [](Fixture& f) { f.card.ExpireDate = model::LocalMidnight(2024, 3, 8); }, CardBill(), "0"},
        {"uses left never go below 0", "{剩余次数}", [](Fixture& f) { f.used[12] = 11; }, CardBill(), "0"},
        {"no items; no description gives the fallback name", "{项目}/{次数}/{卡}", [](Fixture&) {},
         Edited(CardBill(),
                [](auto& b) {
                    // Without items the name falls back to 无 and the count to 0. Without a
                    // description the card name is made from the card id.
                    b.Items.clear();
                    b.TimesCardDesc.clear();
                }),
         "无/0/计次卡 #12"},
    };
    for (const auto& c : cases) {
        Fixture f;
        // Runs after the Fixture is complete; the sources see the change because they read the
        // fields when called.
        c.setup(f);
        f.config.cfg->Set(keys::TemplateTimesCardCheckout, c.tpl);
        EXPECT_EQ(f.msg.BuildTimesCard(c.bill), c.want) << c.name;
        EXPECT_TRUE(testing::Warnings(*f.sink).empty()) << c.name;
    }
}

// The days come from the card alone, so they survive a failed usage read as 23. A failed card read
// takes both figures with it.
TEST(CheckoutMessageTest, UnreadableCardFiguresAreBlankAndLogged) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> setup;
        std::string want;
        std::string warning;
    } cases[] = {
        {"card read fails", [](Fixture& f) { f.cardError = Error::New("计次卡不存在或已作废"); }, "[][]",
         "结账消息：读取计次卡失败，{剩余次数}{剩余天数} 留空"},
        {"usage read fails", [](Fixture& f) { f.usageError = Error::New("数据库不可用"); }, "[][23]",
         "结账消息：读取计次卡用量失败，{剩余次数} 留空"},
        {"usage has no entry for the card", [](Fixture& f) { f.used.clear(); }, "[][23]",
         "结账消息：计次卡用量缺少本卡记录，{剩余次数} 留空"},
    };
    for (const auto& c : cases) {
        Fixture f;
        c.setup(f);
        f.config.cfg->Set(keys::TemplateTimesCardCheckout, "[{剩余次数}][{剩余天数}]");
        EXPECT_EQ(f.msg.BuildTimesCard(CardBill()), c.want) << c.name;
        auto warnings = testing::Warnings(*f.sink);
        // Exactly one, also when the card read fails: timesCardInfo returns there and does not go
        // on to the usage.
        ASSERT_EQ(warnings.size(), 1u) << c.name;
        EXPECT_EQ(warnings[0]["msg"], c.warning) << c.name;
        EXPECT_EQ(warnings[0]["cardId"], 12) << c.name;
    }
}

TEST(CheckoutMessageTest, CardFiguresWithoutACardOrASource) {
    Fixture f;
    f.config.cfg->Set(keys::TemplateTimesCardCheckout, "[{剩余次数}][{剩余天数}]");
    // Card id 0: nothing to read and nothing to say.
    EXPECT_EQ(f.msg.BuildTimesCard(Edited(CardBill(), [](auto& b) { b.TimesCardID = 0; })), "[][]");
    // The blanks alone would not prove this, since a failed read leaves the same text.
    EXPECT_TRUE(f.cardReads.empty());
    EXPECT_TRUE(testing::Warnings(*f.sink).empty());

    // No count-card source wired: blank, with the card-read warning.
    CheckoutMessage unwired(f.config.cfg, std::make_shared<infra::logger::Logger>(f.sink), nullptr, {}, f.clock,
                            [] { return nullptr; });
    EXPECT_EQ(unwired.BuildTimesCard(CardBill()), "[][]");
    // The unwired object logs to the same sink, which was empty until now. Its missing store adds
    // no warning, as storeName returns an empty text without one.
    auto warnings = testing::Warnings(*f.sink);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]["msg"], "结账消息：读取计次卡失败，{剩余次数}{剩余天数} 留空");
}


// 小王 paid 200.00 by WeChat and got 20.00 on top of 50.00, recorded by 小李.
RechargeResponse MemberRecharge() {
    RechargeResponse r;
    r.ID = 41;
    r.CreatedAt = model::LocalMidnight(2024, 3, 7) + std::chrono::hours(18) + std::chrono::minutes(30);
    r.Status = model::RechargeStatus(model::RechargeStatus::kNormal);
    r.MemberID = 12;
    r.Member = {12, "小王", "13800000000", "wx_abc"};
    // 20000 and the gift of 2000 make the 220.00 of {到账合计}, and on top of 5000 they give the 27000
    // below.
    r.RechargeAmt = 20000;
    r.GiftAmt = 2000;
    r.PayChannel = model::PayChannel(model::PayChannel::kWechat);
    r.PreBalance = 5000;
    r.PostBalance = 27000;
    r.AdminID = 3;
    r.Admin = {3, "cashier1", "小李"};
    return r;
}

// The 12 placeholders of BuildRecharge, then {余额}, which belongs to the checkout text and must
// stay as written.
constexpr const char* kAllRecharge =
    "{会员}|{手机号}|{充值金额}|{赠送金额}|{到账合计}|{收款方式}|{充值前余额}|{充值后余额}|{单号}|{时间}|{门店}|{操作员}|"
    "{余额}";

TEST(CheckoutMessageTest, RechargeTexts) {
    struct Case {
        const char* name;
        std::string tpl;
        std::function<void(RechargeResponse&)> edit;
        std::string want;
    } cases[] = {
        {"default template", "", [](auto&) {}, "会员小王 充值 200.00 元 余额 270.00 元"},
        {"blank template is the default", "\n  ", [](auto&) {}, "会员小王 充值 200.00 元 余额 270.00 元"},
        {"every placeholder; another kind's stays", kAllRecharge, [](auto&) {},
         "小王|13800000000|200.00|20.00|220.00|微信支付|50.00|270.00|41|2024-03-07 18:30|禾岚小店|小李|{余额}"},
        {"an operator without nickname goes by user name", "{操作员}", [](auto& r) { r.Admin.Nickname.clear(); },
         "cashier1"},
        {"cash is always named, a balance below zero keeps its sign", "{收款方式} {充值前余额}",
         [](auto& r) {
             // A recharge names its channel without looking at an amount, unlike PaymentText for a
             // bill.
             r.PayChannel = model::PayChannel(model::PayChannel::kCash);
             r.PreBalance = -500;
         },
         "现金支付 -5.00"},
        {"a deleted member leaves the member blank", "[{会员}][{手机号}]", [](auto& r) { r.Member = {}; }, "[][]"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.config.cfg->Set(keys::TemplateRecharge, c.tpl);
        // A new record for each case, so that one edit cannot reach the next.
        RechargeResponse r = MemberRecharge();
        c.edit(r);
        EXPECT_EQ(f.msg.BuildRecharge(r), c.want) << c.name;
        EXPECT_TRUE(testing::Warnings(*f.sink).empty()) << c.name;
    }
}

}  // namespace
}  // namespace tellam::service
