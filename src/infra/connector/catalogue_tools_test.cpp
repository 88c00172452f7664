// The catalogue and timed service tools as a client calls them, over a
// reader of the test's own: their argument checks in order, the queries they
// hand on, the mapping of the reader's failures, and answers that fit their
// output schemas.
#include "infra/connector/catalogue_tools.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "infra/connector/args.h"
#include "testing/connector_tools.h"

namespace tellam::infra::connector {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Stands in for the real reader: each list call notes its filter or query first, then fails with
// `failure` if one is set, else gives a canned answer. The tests look at the notes to see what a
// tool handed on, and change `failure` and `services` only between calls.
struct CatalogueReader : Reader {
    mutable std::mutex mu;
    // Shared by the consume item and recharge pack lists, so one vector shows the calls to both in
    // the order they came.
    mutable std::vector<bool> enabledOnly;
    mutable std::vector<TimedServiceTableQuery> tableQueries;
    mutable std::vector<TimedServiceListQuery> serviceQueries;
    // While set, every list call fails with it. It stays set until a test overwrites it.
    std::optional<Error> failure;
    std::vector<TimedServiceOutput> services;

    // Notes the argument before it looks at `failure`, so a call that fails is on record too. It
    // is const, which is why the mutex and the vectors it fills are mutable.
    template <class T>
    ::tellam::Status Note(std::vector<T>& to, T v) const {
        std::lock_guard lock(mu);
        to.push_back(std::move(v));
        if (failure) return Fail(*failure);
        return Ok();
    }
    // Gives a copy made under the lock, so a test can call back() or compare the whole vector
    // after the lock is gone.
    template <class T>
    std::vector<T> Copy(const std::vector<T>& v) const {
        std::lock_guard lock(mu);
        return v;
    }

    Result<std::vector<ConsumeItemOutput>> ListConsumeItems(const base::Context&, bool only) override {
        TL_CHECK(Note(enabledOnly, only));
        return std::vector<ConsumeItemOutput>{};
    }
    Result<std::vector<RechargePackOutput>> ListRechargePacks(const base::Context&, bool only) override {
        TL_CHECK(Note(enabledOnly, only));
        // Amounts are in cents: 50000 and 6000 are the 500 and 60 of the pack's name.
        return std::vector<RechargePackOutput>{{4, "充 500 送 60", 50000, 6000, true, 1, ""}};
    }
    Result<TimedServiceTablePage> ListTimedServiceTables(const base::Context&,
                                                         const TimedServiceTableQuery& q) override {
        TL_CHECK(Note(tableQueries, q));
        // In the order of the answer's keys: id 2, name, sort 0, empty remark, in use, current
        // service 9. The table list test compares each of them.
        return TimedServiceTablePage{1, {{2, "1号桌", 0, "", true, 9}}};
    }
    Result<TimedServicePage> ListTimedServices(const base::Context&, const TimedServiceListQuery& q) override {
        TL_CHECK(Note(serviceQueries, q));
        // The total is the number of services set, so an untouched reader answers total 0 with an
        // empty list.
        return TimedServicePage{static_cast<int64_t>(services.size()), services};
    }
};

// Each test gets a fresh fixture, so the recorded queries start empty. The reader is held by
// shared_ptr so the test can still read and change it after the harness has been given it.
class CatalogueToolsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness_.Start(reader_)); }

    std::shared_ptr<CatalogueReader> reader_ = std::make_shared<CatalogueReader>();
    // The harness gets the four tools and a fixed time, 10:00 on 2024-06-15 at +08:00, so nothing
    // here depends on the day the tests run.
    testing::ToolHarness harness_{
        {ListConsumeItemsTool(), ListRechargePacksTool(), ListTimedServiceTablesTool(), ListTimedServicesTool()},
        ParseDate("2024-06-15", "日期").value().value() + 10h};
};

TEST_F(CatalogueToolsTest, TheCatalogueListsHandOnTheFilterAndAnswerEmptyListsAsArrays) {
    auto items = harness_.Call("list_consume_items");
    ASSERT_EQ(items.error, "");
    // Compares the whole answer, so a null in place of the empty array or an added page key would
    // fail.
    EXPECT_EQ(items.out, json({{"items", json::array()}}));
    ASSERT_EQ(harness_.Call("list_consume_items", {{"enabledOnly", true}}).error, "");
    auto packs = harness_.Call("list_recharge_packs", {{"enabledOnly", false}});
    ASSERT_EQ(packs.error, "");
    EXPECT_EQ(packs.out["items"][0], json::parse(R"({"id": 4, "name": "充 500 送 60", "rechargeAmtCents": 50000,
        "giftAmtCents": 6000, "enabled": true, "sort": 1, "remark": ""})"));
    // Three calls have reached the reader by now: no filter arrives as false, then the true and
    // the false that were sent.
    EXPECT_EQ(reader_->Copy(reader_->enabledOnly), (std::vector<bool>{false, true, false}));
    // A text is not converted to a boolean; the client is told the type expected.
    EXPECT_EQ(harness_.Call("list_consume_items", {{"enabledOnly", "yes"}}).error,
              "参数 enabledOnly 的类型不正确，应为布尔值（true 或 false）");
}

TEST_F(CatalogueToolsTest, TheTableListGivesEveryTableWithoutAPageSizeAndNoPageKeys) {
    struct Case {
        json args;
        int64_t page, pageSize;
    };
    // Page size 0 means no size was asked for. A missing size and -5 both give 0, while 500 is cut
    // to 50; page -1 becomes 1, but page 3 without a size is handed on as 3.
    const std::vector<Case> cases = {
        {json::object(), 1, 0},
        {{{"page", 3}}, 3, 0},
        {{{"page", -1}, {"pageSize", 10}}, 1, 10},
        {{{"pageSize", -5}}, 1, 0},
        {{{"pageSize", 500}}, 1, 50},
    };
    for (const Case& c : cases) {
        const auto got = harness_.Call("list_timed_service_tables", c.args);
        ASSERT_EQ(got.error, "") << c.args.dump();
        // Each call notes one query, so the last one belongs to the call just made.
        const auto q = reader_->Copy(reader_->tableQueries).back();
        EXPECT_EQ(q.Page, c.page) << c.args.dump();
        EXPECT_EQ(q.PageSize, c.pageSize) << c.args.dump();
        // An exact comparison: an answer that echoed page or pageSize, as the service list does,
        // would fail here.
        EXPECT_EQ(got.out, json::parse(R"({"total": 1, "items": [{"id": 2, "name": "1号桌", "sort": 0, "remark": "",
            "inUse": true, "currentServiceId": 9}]})"));
    }
    ASSERT_EQ(harness_.Call("list_timed_service_tables", {{"keyword", "  1号  "}}).error, "");
    EXPECT_EQ(reader_->Copy(reader_->tableQueries).back().Keyword, "1号");
    // 51 letters, one over the limit of 50.
    EXPECT_EQ(harness_.Call("list_timed_service_tables", {{"keyword", std::string(51, 'a')}}).error,
              "关键词过长，最多 50 个字");
}

TEST_F(CatalogueToolsTest, TheServiceListChecksInOrderBeforeAnyRead) {
    struct Case {
        json args;
        std::string_view error;
    };
    std::string longKeyword;
    // 51 characters of three bytes each in UTF-8, so 153 bytes, one character over the limit.
    for (int i = 0; i < 51; ++i) longKeyword += "台";
    // Rows with two bad arguments fix the order: status before settle status, settle status before
    // the dates, the dates before the keyword. The status values must match exactly, so capitals
    // and a trailing blank are refused rather than corrected.
    const std::vector<Case> cases = {
        {{{"status", "RUNNING"}}, "服务状态不支持：可用 running、paused、ended"},
        {{{"status", "running "}}, "服务状态不支持：可用 running、paused、ended"},
        {{{"status", "done"}, {"settleStatus", "bad"}}, "服务状态不支持：可用 running、paused、ended"},
        {{{"settleStatus", "Settled"}}, "结算状态不支持：可用 unsettled、settled"},
        {{{"settleStatus", "bad"}, {"startDate", "bad"}}, "结算状态不支持：可用 unsettled、settled"},
        {{{"startDate", "2024-06-10"}, {"endDate", "2024-06-01"}}, "开始日期不能晚于结束日期"},
        {{{"endDate", "2024-13-01"}, {"keyword", longKeyword}}, "结束日期格式不正确，应为 YYYY-MM-DD"},
        {{{"keyword", longKeyword}}, "关键词过长，最多 50 个字"},
        {{{"memberId", -1}}, "参数 memberId 不能小于 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(harness_.Call("list_timed_services", c.args).error, c.error) << c.args.dump();
    // Looked at once after all the rows: one refused call that still reached the reader would
    // leave a query here.
    EXPECT_TRUE(reader_->Copy(reader_->serviceQueries).empty());
}

TEST_F(CatalogueToolsTest, TheServiceListHandsOnTrimmedFiltersAndReportsThePageItUsed) {
    struct Case {
        json paging;
        int64_t page, pageSize;
    };
    // No paging gives page 1 of 20, page 0 with size 500 becomes page 1 of 50, and page 2 of 5
    // passes unchanged.
    for (const Case& c : std::vector<Case>{{json::object(), 1, 20}, {{{"page", 0}, {"pageSize", 500}}, 1, 50},
                                           {{{"page", 2}, {"pageSize", 5}}, 2, 5}}) {
        json args = c.paging;
        // Adds the filters to the paging of the case; the keys do not overlap, so the paging
        // stays. The blanks around the keyword and the dates must be gone when the query reaches
        // the reader.
        args.update({{"memberId", 3}, {"tableId", 2}, {"status", "paused"}, {"settleStatus", "unsettled"},
                     {"keyword", " 台球 "}, {"startDate", " 2024-06-01"}, {"endDate", "2024-06-15 "}});
        const auto got = harness_.Call("list_timed_services", args);
        ASSERT_EQ(got.error, "") << args.dump();
        // The answer names the page used, not the one asked for: a request for 500 rows reads
        // pageSize 50.
        EXPECT_EQ(got.out, json({{"total", 0}, {"page", c.page}, {"pageSize", c.pageSize}, {"items", json::array()}}));
        const auto q = reader_->Copy(reader_->serviceQueries).back();
        EXPECT_EQ(q.MemberID, 3u);
        EXPECT_EQ(q.TableID, 2u);
        EXPECT_EQ(q.Status, "paused");
        EXPECT_EQ(q.SettleStatus, "unsettled");
        EXPECT_EQ(q.Keyword, "台球");
        EXPECT_EQ(q.StartDate, "2024-06-01");
        EXPECT_EQ(q.EndDate, "2024-06-15");
        EXPECT_EQ(q.Page, c.page);
        EXPECT_EQ(q.PageSize, c.pageSize);
    }
}

TEST_F(CatalogueToolsTest, AServiceAnswersItsTimesAsTextAndItsOpenBoundsAsNull) {
    // Only the start time is set, so the active start and the end keep their defaults and must
    // come out as null, not as some zero date.
    TimedServiceOutput s;
    s.ID = 9;
    s.ServiceName = "台球";
    s.Status = "paused";
    s.SettleStatus = "unsettled";
    // Midnight plus nine hours, which the answer writes as 09:00:00+08:00.
    s.StartedAt = ParseDate("2024-06-15", "日期").value().value() + 9h;
    s.BillingRule = "floor";
    reader_->services = {s};
    const auto got = harness_.Call("list_timed_services");
    ASSERT_EQ(got.error, "");
    const json item = got.out["items"][0];
    EXPECT_EQ(item["startedAt"], "2024-06-15T09:00:00+08:00");
    EXPECT_TRUE(item["activeStartedAt"].is_null());
    EXPECT_TRUE(item["endedAt"].is_null());
}

TEST_F(CatalogueToolsTest, ReadFailuresReachTheClientInTheToolsOwnWords) {
    struct Case {
        std::string_view tool;
        Error failure;
        std::string_view text;
    };
    // Names a table of the database, a detail the client must not see in any of the answers below.
    const Error internal = Error::New("no such table: timed_services");
    // A missing member has its own wording only in the service list, the one tool here that
    // filters by member. From the table list the same error falls back to the general text.
    const std::vector<Case> cases = {
        {"list_consume_items", internal, "读取消费项目失败，请稍后重试"},
        {"list_recharge_packs", internal, "读取充值套餐失败，请稍后重试"},
        {"list_timed_service_tables", internal, "读取桌台失败，请稍后重试"},
        {"list_timed_service_tables", ErrMemberNotFound, "读取桌台失败，请稍后重试"},
        {"list_timed_services", internal, "读取计时服务失败，请稍后重试"},
        {"list_timed_services", ErrMemberNotFound, "会员不存在（可能已被删除）"},
    };
    for (const Case& c : cases) {
        reader_->failure = c.failure;
        // Called without arguments, so no argument check can answer first and the reader's failure
        // is what gets mapped.
        EXPECT_EQ(harness_.Call(c.tool).error, c.text) << c.tool << " " << c.failure.Text();
    }
}

}  // namespace
}  // namespace tellam::infra::connector
