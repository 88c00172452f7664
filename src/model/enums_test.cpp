/*
 * Pins down the texts of the model's enumerations, which serve as stored and exchanged values, so
 * changing one here means changing data. The compile-time part checks that defaults and name
 * tables fit the value lists and that the types do not mix. The run-time part then covers default
 * construction, parsing, JSON and the few types with rules of their own. Expected texts are mostly
 * spelled out as literals, so an edited constant fails a test instead of passing unnoticed.
 */
#include "model/enums.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace tellam::model {
namespace {

// True when a default-built E holds either no text or one of its listed values. A mistyped
// kDefault would otherwise compile and give new records an invalid text.
template <class E>
constexpr bool DefaultIsAValueOrEmpty() {
    // An empty default passes even when the empty text is not in kValues, as with TradeAction,
    // where it stands for "not chosen yet".
    if (E::kDefault.empty()) return true;
    for (auto v : E::kValues) {
        if (v == E::kDefault) return true;
    }
    return false;
}

template <class... E>
constexpr bool AllDefaultsSound() {
    // The fold stops at the first unsound type; the assertion then fails the build without saying
    // which one it was.
    return (DefaultIsAValueOrEmpty<E>() && ...);
}

static_assert(
    AllDefaultsSound<Role, AdminStatus, AdminStatusFilter, EmployeeStatus, Gender, PayChannel, BillStatus, RoundingType,
                     PriceType, BillItemSource, RechargeStatus, RefundStatus, GiftGrantStatus, TradeAction,
                     PointType, TimesCardDuration, TimesCardStatus, TimesCardUnusableReason,
                     TimedServiceStatus, TimedSettleStatus, TimedBillingRule, CommissionPresetType,
                     CommissionMode, CommissionPerformanceMode, NotificationType, NotificationTargetType,
                     NotificationActionKey, PendingOrderStatus, PendingOrderMode, CheckoutShortcut,
                     UILayoutMode, PosLayout, WechatOpenTarget>());
// Names are matched to values by position, so a missing entry would shift or lose labels. That is
// why Role keeps a blank name for "cashier": both arrays stay at 2 entries.
static_assert(Role::kNames.size() == Role::kValues.size() &&
              TradeAction::kNames.size() == TradeAction::kValues.size() &&
              PointType::kNames.size() == PointType::kValues.size() &&
              TimesCardStatus::kNames.size() == TimesCardStatus::kValues.size());
// Distinct types: a role is no gender, and a bare text is no role.
static_assert(!std::is_convertible_v<Role, Gender> && !std::is_convertible_v<std::string, Role>);
static_assert(!std::equality_comparable_with<Role, Gender>);

TEST(Enums, DefaultsAreTheColumnDefaults) {
    EXPECT_EQ(Gender().str(), "secret");
    EXPECT_EQ(Role().str(), "cashier");
    EXPECT_EQ(PayChannel().str(), "cash");
    EXPECT_EQ(BillItemSource().str(), "");
    EXPECT_EQ(TradeAction().str(), "");
    EXPECT_EQ(NotificationTargetType().str(), "none");
    EXPECT_EQ(WechatOpenTarget().str(), "pos");
}

// Parse yields nothing for a text outside the set, while construction accepts it and leaves the
// judgement to Valid(). Case and trailing spaces count.
TEST(Enums, ParseAndValidCompareBytes) {
    EXPECT_EQ(Role::Parse("manager"), Role(Role::kManager));
    EXPECT_FALSE(Role::Parse("Manager"));
    EXPECT_FALSE(Role::Parse("manager "));
    EXPECT_TRUE(UILayoutMode::Parse("mixSub"));
    EXPECT_FALSE(UILayoutMode::Parse("mixsub"));
    // The empty text is valid just where kValues lists it: BillItemSource and
    // TimesCardUnusableReason do, Gender does not, although a default-built Gender is "secret".
    EXPECT_TRUE(BillItemSource::Parse(""));
    EXPECT_TRUE(TimesCardUnusableReason("").Valid());
    EXPECT_FALSE(Gender("").Valid());
    // A text outside the set is kept as it is.
    EXPECT_EQ(Gender("unknown").str(), "unknown");
}

TEST(Enums, TravelAsTheirTextInJson) {
    nlohmann::json j = {{"status", BillStatus(BillStatus::kRefund)}};
    EXPECT_EQ(j.dump(), R"({"status":"refund"})");
    auto back = j.at("status").get<BillStatus>();
    EXPECT_EQ(back, BillStatus::kRefund);
    EXPECT_EQ(back.Name(), "已退款");
    // Reading JSON does not validate: "odd" arrives unchanged, so code that needs a listed value
    // has to check Valid() itself.
    EXPECT_EQ(nlohmann::json("odd").get<BillStatus>().str(), "odd");
}

TEST(Enums, PayChannelNormalizesValidatesAndLabels) {
    struct Case {
        const char* text;
        const char* normalized;
        bool valid;
        const char* label;
    };
    // Normalize replaces the empty text alone. " cash" therefore stays as it is, is invalid, has
    // no name of its own and falls back to the label "现金"; that label is no proof of a valid
    // channel.
    const Case cases[] = {
        {"", "cash", true, "现金"},         {"cash", "cash", true, "现金"},
        {"wechat", "wechat", true, "微信"}, {"alipay", "alipay", true, "支付宝"},
        {"bank", "bank", true, "银行卡"},   {"WECHAT", "WECHAT", false, "现金"},
        {"card", "card", false, "现金"},    {" cash", " cash", false, "现金"},
    };
    for (const auto& c : cases) {
        PayChannel p(c.text);
        EXPECT_EQ(p.Normalize().str(), c.normalized) << c.text;
        EXPECT_EQ(p.Valid(), c.valid) << c.text;
        EXPECT_EQ(p.Label(), c.label) << c.text;
        EXPECT_EQ(p.PaymentLabel(), std::string(c.label) + "支付") << c.text;
    }
    EXPECT_EQ(PayChannel("alipay").PaymentLabel(), "支付宝支付");
    EXPECT_EQ(PayChannel("").PaymentLabel(), "现金支付");
}

TEST(Enums, TimedBillingRuleAcceptsExactlyFloorAndCeil) {
    EXPECT_TRUE(TimedBillingRule("floor").Valid());
    EXPECT_TRUE(TimedBillingRule("ceil").Valid());
    EXPECT_FALSE(TimedBillingRule("Floor").Valid());
    // The empty text is not turned into the default "floor"; it is rejected like any other
    // unlisted text.
    EXPECT_FALSE(TimedBillingRule("").Valid());
    EXPECT_FALSE(TimedBillingRule("round").Valid());
}

TEST(Enums, TradeActionKnowsItsReversals) {
    // Walks kValues, so an action added later is expected to be no reversal until it is named here
    // as well.
    for (auto v : TradeAction::kValues) {
        bool reversal = v == "refund" || v == "consume_cancel" || v == "recharge_cancel";
        EXPECT_EQ(TradeAction(v).IsReversal(), reversal) << v;
    }
}

}  // namespace
}  // namespace tellam::model
