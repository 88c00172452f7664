/*
 * Checks the order in which BackfillNamePinyin writes and what it reports when a read or a write
 * fails. The in-memory repository offers just what the template asks for: the two calls, and rows
 * with an ID and a Name.
 */
#include "service/pinyin_backfill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tellam::service {
namespace {

struct Row {
    uint64_t ID = 0;
    std::string Name;
};

// Rows in memory whose writes fail from a given id on.
struct FakeRepo {
    explicit FakeRepo(Result<std::vector<Row>> r, uint64_t from = 0) : rows(std::move(r)), failFrom(from) {}

    Result<std::vector<Row>> rows;
    uint64_t failFrom;  // 0: never
    // Mutable because the backfill takes its repository by const reference, while the fake still
    // has to record the writes.
    mutable std::vector<std::pair<uint64_t, std::string>> written;

    Result<std::vector<Row>> ListMissingPinyin() const { return rows; }
    Status UpdatePinyin(uint64_t id, const std::string& full, const std::string& initials) const {
        if (failFrom != 0 && id >= failFrom) return Fail("写入失败");
        written.emplace_back(id, full + "/" + initials);
        return Ok();
    }
};

TEST(PinyinBackfill, WritesInListedOrderAndStopsAtTheFirstFailedWrite) {
    // Writes are refused from ID 8 on, so 3 and 5 are stored, 8 stops the run and 9 is not tried.
    FakeRepo repo{std::vector<Row>{{3, "洗发"}, {5, "充100送10"}, {8, "烫发"}, {9, "染发"}}, 8};
    auto run = BackfillNamePinyin(repo);
    ASSERT_FALSE(run.Outcome);
    EXPECT_EQ(run.Outcome.error().Text(), "写入失败");
    EXPECT_EQ(run.Count, 2) << "the rows written before the failure";
    EXPECT_EQ(repo.written, (std::vector<std::pair<uint64_t, std::string>>{{3, "xifa/xf"},
                                                                          {5, "chong100song10/c100s10"}}));
}

TEST(PinyinBackfill, AFailedReadWritesNothing) {
    FakeRepo repo{Fail("读取失败")};
    auto run = BackfillNamePinyin(repo);
    ASSERT_FALSE(run.Outcome);
    EXPECT_EQ(run.Count, 0);
    EXPECT_TRUE(repo.written.empty());
}

}  // namespace
}  // namespace tellam::service
