/*
 * Checks alias-based reading on row sets built by hand, so no database is involved. Column order,
 * NULL values, absent aliases and empty results are each set up so that a positional or wrong-row
 * read would give a visibly different value.
 */
#include "repository/alias_rows.h"

#include <gtest/gtest.h>

#include "model/enums.h"

namespace tellam::repository {
namespace {

using platform::sql::Row;
using platform::sql::Rows;
using platform::sql::Value;

// Covers both ways a field is read: Type is built from the column's text, while Count and Name are
// fetched directly as their own types.
struct Sum {
    model::TradeAction Type;
    int64_t Count = 0;
    std::string Name;
};

TEST(AliasRowsTest, FieldsComeFromTheirColumnsWhateverTheOrder) {
    Rows rows;
    // The reverse of the field order below, so reading by position would put the name into Type.
    rows.columns = {"name", "trade_count", "type"};
    rows.rows = {Row({Value("甲"), Value(int64_t{3}), Value("refund")}), Row({Value(), Value(), Value("consume")})};
    auto read = ReadByAlias<Sum>(rows, Alias("type", &Sum::Type), Alias("trade_count", &Sum::Count),
                                 Alias("name", &Sum::Name));
    ASSERT_TRUE(read) << read.error().Text();
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].Type, model::TradeAction::kRefund);
    EXPECT_EQ((*read)[0].Count, 3);
    EXPECT_EQ((*read)[0].Name, "甲");
    EXPECT_EQ((*read)[1].Count, 0) << "NULL reads as zero";
}

TEST(AliasRowsTest, AMissingAliasFailsTheRead) {
    Rows rows;
    // The count is present under another alias. Finding type does not help: one unresolved alias
    // fails the read before any record is built.
    rows.columns = {"type", "cnt"};
    rows.rows = {Row({Value("consume"), Value(int64_t{1})})};
    auto read = ReadByAlias<Sum>(rows, Alias("type", &Sum::Type), Alias("trade_count", &Sum::Count));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().Text(), "查询结果缺少列 trade_count");
}

// The one-row reads: the figure comes from its alias wherever it stands, an
// empty result is the caller's default, and a missing alias still fails.
TEST(AliasRowsTest, OneRowReads) {
    Rows two;
    two.columns = {"tail", "total"};
    // The second row differs in both columns, so taking the wrong row or column cannot yield 250
    // by chance.
    two.rows = {Row({Value(int64_t{4}), Value(int64_t{250})}), Row({Value(int64_t{9}), Value(int64_t{9})})};
    Rows none;
    none.columns = two.columns;

    auto total = ReadValueByAlias<int64_t>(two, "total");
    ASSERT_TRUE(total) << total.error().Text();
    EXPECT_EQ(*total, 250) << "the first row, by its alias";
    // A default of -1 tells the caller's value apart from a plain zero.
    auto empty = ReadValueByAlias<int64_t>(none, "total", -1);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, -1);
    auto missing = ReadValueByAlias<int64_t>(two, "cnt");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().Text(), "查询结果缺少列 cnt");

    struct Pair {
        int64_t Total = 0;
        int64_t Tail = 0;
    };
    auto first = ReadFirstByAlias<Pair>(two, Alias("total", &Pair::Total), Alias("tail", &Pair::Tail));
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->Total, 250);
    EXPECT_EQ((*first)->Tail, 4);
    // No row is a successful read holding nullopt, so both levels have to be checked.
    auto nothing = ReadFirstByAlias<Pair>(none, Alias("total", &Pair::Total));
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(*nothing);
}

}  // namespace
}  // namespace tellam::repository
