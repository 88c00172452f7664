// The business figures tools as a client calls them, over a reader of the
// test's own: their argument checks and defaults, the mapping of the
// reader's failures, and answers that fit their output schemas.
#include "infra/connector/figures_tools.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "infra/connector/args.h"
#include "platform/sql/errors.h"
#include "tellam/build_info.h"
#include "testing/connector_tools.h"

namespace tellam::infra::connector {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// The text must be a valid date, since both layers of the parsed result are unwrapped unchecked.
TimePoint Midnight(std::string_view text) { return ParseDate(text, "日期").value().value(); }

// What the tools asked for, and what the reader answers.
struct FiguresReader : Reader {
    // Filled by position, so the field order matters; trailing fields a query leaves out keep
    // their zero defaults.
    struct Asked {
        std::string query;
        TimePoint first{}, last{};
        int64_t limit = 0;
        uint64_t memberID = 0;
    };
    // Queries may run concurrently, so the log is locked; it is mutable because Note and Asks are
    // const.
    mutable std::mutex mu;
    mutable std::vector<Asked> asked;
    // While set, every query here fails with it. Tests change it between calls, without taking the
    // lock.
    std::optional<Error> failure;

    ::tellam::Status Note(Asked a) const {
        std::lock_guard lock(mu);
        // Recorded before the failure is considered, so a query that fails still counts as one
        // that was asked.
        asked.push_back(std::move(a));
        if (failure) return Fail(*failure);
        return Ok();
    }
    std::vector<Asked> Asks() const {
        std::lock_guard lock(mu);
        // Returns a copy, so a test can compare the calls before and after without holding the
        // lock.
        return asked;
    }

    Result<BusinessSummaryOutput> GetBusinessSummary(const base::Context&, Day first, Day last) override {
        TL_CHECK(Note({"summary", first, last}));
        BusinessSummaryOutput s;
        // These days are fixed whatever window was asked for; the window itself is checked through
        // the recorded call.
        s.StartDate = "2024-06-12";
        s.EndDate = "2024-06-15";
        s.CashByAction = {{"recharge", 10000, 1}};
        s.CashByChannel = {{"recharge", "cash", 10000, 1}};
        s.CashIncomeCents = 10000;
        s.CashNetCents = 10000;
        s.DailyCash = {{"2024-06-15", 10000}};
        s.NewMembers = 2;
        return s;
    }
    Result<std::vector<ItemSalesRowOutput>> GetItemSalesStats(const base::Context&, Day first, Day last,
                                                             int64_t limit) override {
        TL_CHECK(Note({"items", first, last, limit}));
        // In order: name, quantity 3, amount 9000 cents, 2 bills, 1 member, as the ranking test
        // expects them in JSON.
        return std::vector<ItemSalesRowOutput>{{"洗剪吹", 3, 9000, 2, 1}};
    }
    Result<MemberPeriodSummaryOutput> GetMemberPeriodSummary(const base::Context&, uint64_t memberID, Day first,
                                                             Day last) override {
        // The 0 fills the place of the limit, so that the id lands in memberID.
        TL_CHECK(Note({"member", first, last, 0, memberID}));
        // The lists stay empty on purpose: the member test checks that an empty one is still sent
        // as an array.
        MemberPeriodSummaryOutput s;
        s.MemberID = memberID;
        s.MemberNickname = "张三";
        s.MemberPhone = "13912345678";
        return s;
    }
    Result<StoreOutput> GetStore(const base::Context&) override {
        TL_CHECK(Note({"store"}));
        return StoreOutput{"禾岚洗车", "人民路 1 号", "0571-1234567", ""};
    }
};

class FiguresToolsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness_.Start(reader_)); }

    // Shared with the harness, so tests can inspect the recorded calls and set failures. Declared
    // before harness_, it is destroyed after it.
    std::shared_ptr<FiguresReader> reader_ = std::make_shared<FiguresReader>();
    // The clock stands at 10:00 on 2024-06-15. A default day must therefore be cut back to
    // midnight to match, which a clock set at midnight would not show.
    testing::ToolHarness harness_{
        {GetSystemInfoTool(), GetBusinessSummaryTool(), GetItemSalesStatsTool(), GetMemberPeriodSummaryTool()},
        Midnight("2024-06-15") + 10h};
};

TEST_F(FiguresToolsTest, EverySummaryToolReadsTheWindowItResolves) {
    struct Case {
        json dates;
        std::string_view first, last;  // the days the reader gets
        std::string_view error;        // or the refusal, with no read
    };
    // With no dates both ends are today; a start alone runs to today; an end alone gives that
    // single day, blanks around it ignored. 2024 is a leap year, so January 1 to December 31 is
    // exactly 366 days and passes, while one day more is refused. The start of June 16 is too late
    // because the missing end becomes June 15.
    const std::vector<Case> cases = {
        {json::object(), "2024-06-15", "2024-06-15", ""},
        {{{"startDate", "2024-06-12"}}, "2024-06-12", "2024-06-15", ""},
        {{{"endDate", " 2024-06-01 "}}, "2024-06-01", "2024-06-01", ""},
        {{{"startDate", "2024-01-01"}, {"endDate", "2024-12-31"}}, "2024-01-01", "2024-12-31", ""},
        {{{"startDate", "2024-01-01"}, {"endDate", "2025-01-01"}}, "", "", "统计区间不能超过 366 天"},
        {{{"startDate", "2024-06-16"}}, "", "", "开始日期不能晚于结束日期"},
        {{{"startDate", "2024-02-30"}}, "", "", "开始日期格式不正确，应为 YYYY-MM-DD"},
        {{{"endDate", "2024/06/01"}}, "", "", "结束日期格式不正确，应为 YYYY-MM-DD"},
    };
    for (std::string_view tool : {"get_business_summary", "get_item_sales_stats", "get_member_period_summary"}) {
        for (const Case& c : cases) {
            json args = c.dates;
            // Without an id this tool would refuse the call before looking at its dates.
            if (tool == "get_member_period_summary") args["memberId"] = 7;
            // The log grows across all tools and cases, so each call is judged by the change in
            // its size.
            const std::size_t before = reader_->Asks().size();
            const auto got = harness_.Call(tool, args);
            const auto asks = reader_->Asks();
            SCOPED_TRACE(std::string(tool) + " " + args.dump());
            if (!c.error.empty()) {
                EXPECT_EQ(got.error, c.error);
                EXPECT_EQ(asks.size(), before) << "refused before the read";
                continue;
            }
            ASSERT_EQ(got.error, "");
            // Stops the test here if nothing was recorded, since back() on an empty vector is
            // undefined.
            ASSERT_EQ(asks.size(), before + 1);
            EXPECT_EQ(asks.back().first, Midnight(c.first));
            EXPECT_EQ(asks.back().last, Midnight(c.last));
        }
    }
}

TEST_F(FiguresToolsTest, TheRankingLimitDefaultsToTwentyAndAboveFiftyIsRefusedNotCut) {
    struct Case {
        json limit;
        int64_t asked;  // 0: refused
    };
    // A null limit means the argument is left out altogether, which must give the same 20 as an
    // explicit 0 or -3.
    for (const Case& c : std::vector<Case>{{nullptr, 20}, {0, 20}, {-3, 20}, {1, 1}, {50, 50}, {51, 0}}) {
        json args = {{"startDate", "2024-06-12"}};
        if (!c.limit.is_null()) args["limit"] = c.limit;
        const std::size_t before = reader_->Asks().size();
        const auto got = harness_.Call("get_item_sales_stats", args);
        if (c.asked == 0) {
            EXPECT_EQ(got.error, "排行数量不能超过 50");
            EXPECT_EQ(reader_->Asks().size(), before);
            continue;
        }
        ASSERT_EQ(got.error, "") << args.dump();
        EXPECT_EQ(reader_->Asks().back().limit, c.asked) << args.dump();
        // The call gave a start only; the end date in the answer is the default taken from the
        // test clock.
        EXPECT_EQ(got.out, json::parse(R"({"startDate": "2024-06-12", "endDate": "2024-06-15", "items": [
            {"itemName": "洗剪吹", "quantity": 3, "amountCents": 9000, "billCount": 2, "memberCount": 1}]})"));
    }
}

TEST_F(FiguresToolsTest, SystemInfoNamesTheProgramOnThisPlatformAndTheStore) {
    const auto got = harness_.Call("get_system_info");
    ASSERT_EQ(got.error, "");
    EXPECT_EQ(got.out, json({{"app", {{"name", "禾岚会员管理系统"}, {"version", build::kVersion}, {"platform", "linux"},
                                      {"debug", false}}},
                             {"store", {{"name", "禾岚洗车"}, {"address", "人民路 1 号"}, {"phone", "0571-1234567"},
                                        {"remark", ""}}}}));
}

TEST_F(FiguresToolsTest, TheMemberSummaryNeedsAMemberAndHasNoShopWideFigures) {
    // A missing id and an id of 0 are refused with different texts; the missing one never gets as
    // far as the handler's own check.
    EXPECT_EQ(harness_.Call("get_member_period_summary", json::object()).error, "缺少必填参数 memberId");
    // The member id is checked before the dates.
    EXPECT_EQ(harness_.Call("get_member_period_summary", {{"memberId", 0}, {"startDate", "bad"}}).error,
              "会员 ID 必须大于 0；可先用 search_members 按手机号或昵称查得");
    // Holds for both refusals above: neither reached the reader.
    EXPECT_TRUE(reader_->Asks().empty());
    const auto got = harness_.Call("get_member_period_summary", {{"memberId", 7}});
    ASSERT_EQ(got.error, "");
    EXPECT_EQ(reader_->Asks().back().memberID, 7u);
    EXPECT_EQ(got.out["memberNickname"], "张三");
    EXPECT_EQ(got.out["cashByAction"], json::array());
    // These keys must be absent, not merely zero or empty, because they belong to the shop's
    // summary. The call below shows that two of them do appear there.
    for (const char* key : {"dailyCash", "newMembers", "balancePayBills"}) EXPECT_FALSE(got.out.contains(key)) << key;
    const auto shop = harness_.Call("get_business_summary");
    ASSERT_EQ(shop.error, "");
    EXPECT_EQ(shop.out["newMembers"], 2);
    EXPECT_EQ(shop.out["dailyCash"], json::parse(R"([{"date": "2024-06-15", "cashDeltaCents": 10000}])"));
}

TEST_F(FiguresToolsTest, ReadFailuresReachTheClientInTheToolsOwnWords) {
    struct Case {
        std::string_view tool;
        Error failure;
        std::string_view text;
    };
    const Error internal = Error::New("no such table: trades");
    // The same ErrMemberNotFound is passed on by the member tool but replaced by the business
    // summary, which reads with Failure::Read. A busy database keeps its own message for both
    // tools tried, even when wrapped in another error. The internal error's text about a table
    // must not show up in any answer.
    const std::vector<Case> cases = {
        {"get_system_info", ErrStoreNotFound, "门店信息不存在，请检查系统初始化是否完成"},
        {"get_system_info", internal, "读取系统信息失败，请稍后重试"},
        {"get_system_info", Error::Wrap("读取门店", platform::sql::ErrBusy), "数据库忙，请稍后重试"},
        {"get_business_summary", internal, "读取经营汇总失败，请稍后重试"},
        {"get_business_summary", ErrMemberNotFound, "读取经营汇总失败，请稍后重试"},
        {"get_business_summary", platform::sql::ErrBusy, "数据库忙，请稍后重试"},
        {"get_item_sales_stats", internal, "读取项目销售排行失败，请稍后重试"},
        {"get_member_period_summary", ErrMemberNotFound, "会员不存在（可能已被删除）"},
        {"get_member_period_summary", internal, "读取会员区间汇总失败，请稍后重试"},
    };
    for (const Case& c : cases) {
        reader_->failure = c.failure;
        // The member tool needs a nonzero id to get as far as the failing read; the others run on
        // their defaults.
        const json args = c.tool == "get_member_period_summary" ? json{{"memberId", 3}} : json::object();
        EXPECT_EQ(harness_.Call(c.tool, args).error, c.text) << c.tool << " " << c.failure.Text();
    }
    // Looked for once after the loop, so it proves that at least one of the failures was logged,
    // not each of them.
    EXPECT_TRUE(harness_.Probe().Logged("连接器工具调用失败"));
}

TEST_F(FiguresToolsTest, WithoutAReaderTheToolsSaySoAfterTheirOwnChecks) {
    harness_.Probe().manager->SetReader(nullptr);
    EXPECT_EQ(harness_.Call("get_business_summary").error, "AI 连接器数据源尚未就绪");
    // The limit is refused before the reader is needed, so the client learns of its own mistake
    // rather than of the missing reader.
    EXPECT_EQ(harness_.Call("get_item_sales_stats", {{"limit", 51}}).error, "排行数量不能超过 50");
}

}  // namespace
}  // namespace tellam::infra::connector
