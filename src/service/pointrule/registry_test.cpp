/*
 * Tests the one-point-per-yuan rule alone, then what the registry refuses and how it gathers
 * awards. FixedStrategy supplies the events, names and point values that the real rule does not
 * give, such as zero and negative points. Refusals are checked both by the error they match and by
 * their full text.
 */
#include "service/pointrule/registry.h"

#include <gtest/gtest.h>

#include "service/pointrule/recharge_at_par_strategy.h"

namespace tellam::service::pointrule {
namespace {

// A rule that gives a fixed number of points (none when `points` is unset).
class FixedStrategy final : public Strategy {
public:
    FixedStrategy(std::string event, std::string rule, std::optional<int64_t> points)
        : event_(std::move(event)), rule_(std::move(rule)), points_(points) {}
    std::optional<Award> Calculate(const Context& ctx) const override {
        if (!points_) return std::nullopt;
        // The recharge amount is passed through, so the expected awards also show that the context
        // reached the strategy.
        return Award{event_, rule_, *points_, ctx.RechargeAmt};
    }
    pointrule::Event Event() const override { return event_; }
    std::string Rule() const override { return rule_; }

private:
    std::string event_, rule_;
    std::optional<int64_t> points_;
};

std::shared_ptr<const Strategy> Fixed(std::string event, std::string rule, std::optional<int64_t> points) {
    return std::make_shared<const FixedStrategy>(std::move(event), std::move(rule), points);
}

TEST(RechargeAtParStrategy, OnePointPerWholeYuanOfTheRechargeOnly) {
    struct Case {
        int64_t recharge, gift;
        std::optional<Award> award;
    };
    // The points are rounded down to 123 while the award keeps the full amount of 12345. A
    // recharge of 99 earns nothing even with a gift of 50000, since the gift is not added to it.
    const std::vector<Case> cases{
        {12345, 0, Award{"recharge", "recharge_at_par", 123, 12345}},
        {12345, 99999, Award{"recharge", "recharge_at_par", 123, 12345}},
        {100, 0, Award{"recharge", "recharge_at_par", 1, 100}},
        {99, 50000, std::nullopt},
        {0, 10000, std::nullopt},
        {-500, 0, std::nullopt},
    };
    auto s = NewRechargeAtParStrategy();
    EXPECT_EQ(s->Event(), "recharge");
    EXPECT_EQ(s->Rule(), "recharge_at_par");
    for (const auto& c : cases) {
        Context ctx;
        ctx.RechargeAmt = c.recharge;
        ctx.GiftAmt = c.gift;
        // A level is set in each case to show that it leaves the award unchanged.
        ctx.MemberLevelID = 3;
        EXPECT_EQ(s->Calculate(ctx), c.award) << c.recharge << " + " << c.gift;
    }
}

TEST(PointRuleRegistry, RefusesAMissingStrategyAndATwiceRegisteredRule) {
    auto missing = NewRegistry({NewRechargeAtParStrategy(), nullptr});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().Is(ErrNilStrategy));
    EXPECT_EQ(missing.error().Text(), "积分规则注册失败：存在 nil 策略");

    // The refund rule shares its name with the recharge rule but not its event, so it is accepted
    // and the failure comes from the third entry.
    auto twice = NewRegistry({NewRechargeAtParStrategy(), Fixed("refund", "recharge_at_par", 1),
                              NewRechargeAtParStrategy()});
    ASSERT_FALSE(twice);
    EXPECT_TRUE(twice.error().Is(ErrDuplicateRule));
    EXPECT_EQ(twice.error().Text(), "积分规则注册失败：事件 \"recharge\" 下规则 \"recharge_at_par\" 重复");

    // The differing points do not make these two rules distinct. Their name holds a quote, a
    // backslash and a line feed, which must all appear escaped in the message.
    auto odd = NewRegistry({Fixed("recharge", "a\"b\\c\n", 1), Fixed("recharge", "a\"b\\c\n", 2)});
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.error().Text(), "积分规则注册失败：事件 \"recharge\" 下规则 \"a\\\"b\\\\c\\n\" 重复");
}

TEST(PointRuleRegistry, CollectsThePositiveAwardsOfTheEventSortedByRule) {
    // The rules are registered out of name order. "nothing" returns no award, "zero" and
    // "negative" are dropped for their points, and "other_event" is not asked because it belongs
    // to another event.
    auto registry = NewRegistry({
        Fixed("recharge", "zeta", 5),
        NewRechargeAtParStrategy(),
        Fixed("recharge", "alpha", 2),
        Fixed("recharge", "nothing", std::nullopt),
        Fixed("recharge", "zero", 0),
        Fixed("recharge", "negative", -3),
        Fixed("consume", "other_event", 9),
    });
    ASSERT_TRUE(registry) << registry.error().Text();
    Context ctx;
    ctx.RechargeAmt = 12345;
    const std::vector<Award> want{
        {"recharge", "alpha", 2, 12345},
        {"recharge", "recharge_at_par", 123, 12345},
        {"recharge", "zeta", 5, 12345},
    };
    EXPECT_EQ((*registry)->Calculate("recharge", ctx), want);
    // Neither an unknown event nor a null registry is an error; both simply give no awards.
    EXPECT_TRUE((*registry)->Calculate("unknown", ctx).empty());
    EXPECT_TRUE(Calculate(nullptr, "recharge", ctx).empty());
    // With a registry present, the free function must give the same list as the method.
    EXPECT_EQ(Calculate(registry->get(), "recharge", ctx), want);
}

}  // namespace
}  // namespace tellam::service::pointrule
