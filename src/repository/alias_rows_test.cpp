#include "repository/alias_rows.h"

#include <gtest/gtest.h>

#include "model/enums.h"

namespace tellam::repository {
namespace {

using platform::sql::Row;
using platform::sql::Rows;
using platform::sql::Value;

struct Sum {
    model::TradeAction Type;
    int64_t Count = 0;
    std::string Name;
};

TEST(AliasRowsTest, FieldsComeFromTheirColumnsWhateverTheOrder) {
    Rows rows;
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
    rows.columns = {"type", "cnt"};
    rows.rows = {Row({Value("consume"), Value(int64_t{1})})};
    auto read = ReadByAlias<Sum>(rows, Alias("type", &Sum::Type), Alias("trade_count", &Sum::Count));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().Text(), "查询结果缺少列 trade_count");
}

}  // namespace
}  // namespace tellam::repository
