// The phone API's business routes over fake services: how each failure of a
// service reaches the phone, the checks of queries, paths and bodies, the
// masking of contact data and the kept answers of the money routes.
#include "controller/mobile/testing/phone_routes_fixture.h"

namespace tellam::controller {
namespace {

// Each case arms the fake's recharge failure and posts the same body, so only the error differs
// between rounds. The "wrapped" case must answer like the bare error, which shows that the cause
// chain is searched. "same text, another fact" carries the wording of the disabled pack but is a
// new error, so it must end as a 500: the text of an error never selects the answer.
TEST_F(PhoneRoutesTest, RechargeFailuresReachThePhoneByIdentity) {
    const Mapped cases[] = {
        {"member gone", service::ErrMemberNotFound, 404, "MEMBER_NOT_FOUND", "会员不存在或已删除", nullptr},
        {"pack gone", service::ErrRechargePackNotFound, 400, "RECHARGE_PACK_UNAVAILABLE", "所选充值套餐不存在，请重新选择",
         nullptr},
        {"pack off", service::ErrRechargePackDisabled, 400, "RECHARGE_PACK_UNAVAILABLE", "所选充值套餐已停用，请重新选择",
         nullptr},
        {"custom amount", service::ErrRechargeAmountRequired, 400, "VALIDATION_FAILED", "请求参数有误",
         Fields("rechargeAmt", "请填写充值金额")},
        {"channel", service::ErrPayChannelInvalid, 400, "VALIDATION_FAILED", "请求参数有误",
         Fields("payChannel", "收款方式不正确")},
        {"wrapped", Error::Wrap("充值", service::ErrRechargePackDisabled), 400, "RECHARGE_PACK_UNAVAILABLE",
         "所选充值套餐已停用，请重新选择", nullptr},
        {"same text, another fact", Error::New("所选充值套餐已停用"), 500, "INTERNAL_ERROR", "充值失败，请稍后重试", nullptr},
        {"database", Error::New("database is locked"), 500, "INTERNAL_ERROR", "充值失败，请稍后重试", nullptr},
    };
    for (const auto& c : cases) {
        // Replaces the failure armed in the round before. The fake reports it before it looks at
        // the member, so member 12 being present does not hide "member gone".
        shop->FailWith("Recharge", c.failure);
        ExpectMapped(Call("POST", "/api/mobile/members/12/recharge", R"({"packId":3})"), c, "recharge");
    }
    // Holds if one of the calls above left this record. It does not tie the record to a single
    // case.
    EXPECT_TRUE(Logged("手机端充值入账失败"));
}

// Pricing and checkout are driven through one table because the phone must see the same answer for
// the same fact on both routes, down to the 500 text, which speaks of checkout even when only a
// price was asked for. The "walk-in cash" case has a text of its own with an amount of 3000 in it;
// the phone must get the fixed field message instead, chosen by the cause underneath.
TEST_F(PhoneRoutesTest, PricingAndCheckoutFailuresReachThePhoneByIdentity) {
    const Mapped cases[] = {
        {"member gone", service::ErrMemberNotFound, 404, "MEMBER_NOT_FOUND", "会员不存在或已删除", nullptr},
        {"item gone", service::ErrConsumeItemNotFound, 400, "CONSUME_ITEM_UNAVAILABLE",
         "所选消费项目已停用或删除，请刷新后重新选择", nullptr},
        {"item off", service::ErrConsumeItemDisabled, 400, "CONSUME_ITEM_UNAVAILABLE",
         "所选消费项目已停用或删除，请刷新后重新选择", nullptr},
        {"custom amount", service::ErrCustomAmountRequired, 400, "VALIDATION_FAILED", "请求参数有误",
         Fields("totalAmount", "请填写应付金额")},
        {"reduction", service::ErrReductionTooLarge, 400, "VALIDATION_FAILED", "请求参数有误",
         Fields("reductionAmt", "减免金额不能大于或等于折后应付金额")},
        {"cash range", service::ErrCashPayRange, 400, "VALIDATION_FAILED", "请求参数有误",
         Fields("cashPay", "外部收款金额不正确，请刷新后重试")},
        {"walk-in cash", Error::WithCause("散客不可使用余额，外部收款金额须为实付金额 3000 分", service::ErrWalkInCashMismatch),
         400, "VALIDATION_FAILED", "请求参数有误", Fields("cashPay", "外部收款金额不正确，请刷新后重试")},
        {"channel", service::ErrPayChannelInvalid, 400, "VALIDATION_FAILED", "请求参数有误",
         Fields("payChannel", "收款方式不正确")},
        {"balance", service::ErrCheckoutBalanceShort, 400, "BALANCE_INSUFFICIENT", "会员余额不足，请刷新后重试", nullptr},
        {"gifts", service::ErrCheckoutGiftChanged, 409, "GIFT_USAGE_CHANGED", "赠送权益已变化，请刷新后重试", nullptr},
        {"same text, another fact", Error::New("会员余额不足，无法完成本次结账"), 500, "INTERNAL_ERROR",
         "结账失败，请稍后重试", nullptr},
        {"database", Error::New("database is locked"), 500, "INTERNAL_ERROR", "结账失败，请稍后重试", nullptr},
    };
    const std::string cart = R"({"memberId":12,"items":[{"itemId":4,"quantity":2}]})";
    // Both methods are armed although each request needs one, so a round never meets the failure
    // left by the case before.
    for (const auto& c : cases) {
        shop->FailWith("Calculate", c.failure);
        shop->FailWith("Checkout", c.failure);
        ExpectMapped(Call("POST", "/api/mobile/bills/calculate", cart), c, "calculate");
        ExpectMapped(Call("POST", "/api/mobile/bills/checkout", cart), c, "checkout");
    }
    EXPECT_TRUE(Logged("手机端结账失败"));
}

// The rows with two mistakes fix the order of the checks. "page=x&pageSize=0" must complain about
// the page, and "pageSize=51" with a keyword of 51 letters must list the page size alone, so the
// field check stops at its first error. The page number of twenty nines does not fit in 64 bits
// and counts as badly formed, not as too large.
TEST_F(PhoneRoutesTest, MemberSearchChecksPageThenSizeThenTheRecord) {
    const struct {
        std::string query;
        int status;
        const char* code;  // empty: success
        json errors;       // the message, or the field errors
    } cases[] = {
        {"", 200, "", nullptr},
        {"page=0", 400, "BAD_QUERY", "页码不能小于 1"},
        {"page=-2", 400, "BAD_QUERY", "页码不能小于 1"},
        {"page=x&pageSize=0", 400, "BAD_QUERY", "页码格式不正确"},
        {"page=1.5", 400, "BAD_QUERY", "页码格式不正确"},
        {"page=99999999999999999999", 400, "BAD_QUERY", "页码格式不正确"},
        {"pageSize=0", 400, "BAD_QUERY", "每页条数不能小于 1"},
        {"pageSize=abc", 400, "BAD_QUERY", "每页条数格式不正确"},
        {"pageSize=51&keyword=" + std::string(51, 'a'), 400, "VALIDATION_FAILED",
         Fields("pageSize", "每页条数不能超过 50")},
        {"keyword=" + std::string(51, 'a'), 400, "VALIDATION_FAILED", nullptr},
        {"page=3&pageSize=50&keyword=%20%E7%8E%8B%20", 200, "", nullptr},
    };
    for (const auto& c : cases) {
        auto r = Call("GET", "/api/mobile/members?" + c.query);
        const json b = Body(r);
        EXPECT_EQ(r.status, c.status) << c.query << " " << r.body;
        // A good answer has no error code to compare; what it passed on to the search is checked
        // after the loop.
        if (*c.code == '\0') continue;
        EXPECT_EQ(b["errorCode"], c.code) << c.query;
        // The type of the expected value picks the comparison: a string is the message, an array
        // the field errors. A null, as in the row with only a long keyword, compares neither,
        // which is why that row gets its own check below.
        if (c.errors.is_string()) {
            EXPECT_EQ(b["errorMessage"], c.errors) << c.query;
        } else if (c.errors.is_array()) {
            EXPECT_EQ(b["errors"], c.errors) << c.query;
        }
    }
    EXPECT_EQ(Body(Call("GET", "/api/mobile/members?keyword=" + std::string(51, 'a')))["errors"][0]["field"], "keyword");

    // An ASSERT, since the lines below index both entries and must not run on a shorter list. The
    // nine refused rows and the extra keyword call must leave nothing here.
    ASSERT_EQ(shop->listed.size(), 2u) << "only the good queries reach the search";
    // The first entry comes from the empty query, so it shows the defaults of page 1 and 20 rows.
    EXPECT_EQ(shop->listed[0].Page, 1);
    EXPECT_EQ(shop->listed[0].PageSize, 20);
    EXPECT_EQ(shop->listed[1].Page, 3);
    EXPECT_EQ(shop->listed[1].PageSize, 50);
    // The query held a space, the character and another space in percent form, so the keyword is
    // both decoded and trimmed before the search.
    EXPECT_EQ(shop->listed[1].Keyword, "王");
    auto r = Body(Call("GET", "/api/mobile/members"));
    EXPECT_EQ(r["data"]["page"], 1);
    EXPECT_EQ(r["data"]["pageSize"], 20);
    EXPECT_EQ(r["data"]["total"], 1);
}

// Leading zeros are accepted, so "0012" means member 12, while a sign, a fraction or a trailing
// letter is refused. 18446744073709551616 is 2^64, one above the largest 64-bit id, and must be
// refused rather than wrap round to 0. "13" is well formed but belongs to no member, hence 404 and
// not 400.
TEST_F(PhoneRoutesTest, PathIDsAreWholeNumbersAboveZero) {
    const struct {
        const char* id;
        int status;
    } cases[] = {
        {"12", 200}, {"0012", 200}, {"0", 400}, {"000", 400}, {"abc", 400}, {"-12", 400}, {"+12", 400},
        {"1.5", 400}, {"12a", 400}, {"18446744073709551616", 400}, {"13", 404},
    };
    for (const auto& c : cases) {
        for (const auto& [method, path] : {std::pair{"GET", std::string("/api/mobile/members/") + c.id},
                                           std::pair{"POST", std::string("/api/mobile/members/") + c.id + "/recharge"}}) {
            // The method is a C string, so one side is made a std::string to compare the text and
            // not the pointers.
            auto r = Call(method, path, method == std::string("POST") ? R"({"packId":1})" : "");
            EXPECT_EQ(r.status, c.status) << path << " " << r.body;
            if (c.status == 400) {
                EXPECT_EQ(Body(r)["errorCode"], "INVALID_MEMBER_ID") << path;
                EXPECT_EQ(Body(r)["errorMessage"], "会员ID不正确") << path;
            }
        }
    }
    // Only ids that name the fixture's member are booked: the fake rejects 13 before it records
    // anything.
    EXPECT_EQ(shop->recharged.size(), 2u) << "12 and 0012";
    EXPECT_EQ(shop->recharged[1].req.MemberID, 12u);

    // Armed after the loop, because the failure stays in force for every later lookup.
    shop->FailWith("GetByID", Error::New("database is locked"));
    auto r = Call("GET", "/api/mobile/members/12");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(Body(r)["errorMessage"], "会员详情加载失败");
    EXPECT_TRUE(Logged("手机端会员详情查询失败"));
}

// The member detail and the list row are checked side by side, as both show contact data and must
// follow the same right. Masking keeps the first three and last four digits of the phone, and only
// the first and last letter of the WeChat id. Account 7, whose cookie the calls carry, starts
// without the right.
TEST_F(PhoneRoutesTest, ContactDataIsMaskedUnlessTheAccountMaySeeItNow) {
    auto detail = Body(Call("GET", "/api/mobile/members/12"))["data"];
    EXPECT_EQ(detail["phone"], "139****5678");
    EXPECT_EQ(detail["wechatId"], "w***c");
    EXPECT_EQ(detail["contactMasked"], true);
    EXPECT_EQ(detail["levelName"], "金卡");
    EXPECT_EQ(detail["discount"], 8800);
    // The fixture sets neither a last visit nor a birthday: the missing time is answered as null,
    // the missing birthday as an empty string.
    EXPECT_EQ(detail["lastConsumeAt"], nullptr);
    EXPECT_EQ(detail["birthday"], "");
    auto row = Body(Call("GET", "/api/mobile/members"))["data"]["list"][0];
    EXPECT_EQ(row["phone"], "139****5678");
    EXPECT_EQ(row["contactMasked"], true);

    // The right is read afresh on every request: no new login is needed.
    admins->AllowContact(7, true);
    detail = Body(Call("GET", "/api/mobile/members/12"))["data"];
    EXPECT_EQ(detail["phone"], "13912345678");
    EXPECT_EQ(detail["wechatId"], "wxid_abc");
    EXPECT_EQ(detail["contactMasked"], false);
    row = Body(Call("GET", "/api/mobile/members"))["data"]["list"][0];
    EXPECT_EQ(row["phone"], "13912345678");
    EXPECT_EQ(row["contactMasked"], false);

    // Without a level: no name and no discount.
    shop->members[12].LevelID = 0;
    // The id and the level record are cleared together, so no trace of the old name or its 8800
    // can reach the row; the discount then falls back to 10000.
    shop->members[12].Level = {};
    row = Body(Call("GET", "/api/mobile/members"))["data"]["list"][0];
    EXPECT_EQ(row["levelName"], "");
    EXPECT_EQ(row["discount"], 10000);
}
}  // namespace
}  // namespace tellam::controller
