/*
 * Compares the id list and the query with exact strings, empty input included.
 */
#include "controller/picker_query.h"

#include <gtest/gtest.h>

namespace tellam::controller {
namespace {

TEST(PickerQuery, IDsAreTakenOnceInTheirOrder) {
    // The last case holds the largest uint64_t, which must not turn negative or lose digits.
    const std::vector<std::pair<std::vector<uint64_t>, std::string>> cases{
        {{5, 0, 3, 5}, "5,3"},
        {{}, ""},
        {{0, 0}, ""},
        {{18446744073709551615ull, 1}, "18446744073709551615,1"},
    };
    for (const auto& [ids, text] : cases) EXPECT_EQ(encodePickerIDs(ids), text);
}

TEST(PickerQuery, TheQueryIsSortedByNameAndEscaped) {
    // 窗 is escaped as its three UTF-8 bytes, E7 AA 97.
    EXPECT_EQ(EncodeQuery({{"selected", "3,9"}, {"opener", "pos 1/窗"}, {"memberId", "7"}}),
              "memberId=7&opener=pos+1%2F%E7%AA%97&selected=3%2C9");
    EXPECT_EQ(EncodeQuery({}), "");
}

}  // namespace
}  // namespace tellam::controller
