#include "platform/xlsx/number_format.h"

#include <gtest/gtest.h>

namespace tellam::platform::xlsx {
namespace {

TEST(NumberFormat, RendersTheTextTheSheetShows) {
    struct Case {
        const char* value;
        const char* code;
        const char* shown;
    };
    const Case cases[] = {
        // General: no ".0", no exponent, at most 15 significant digits.
        {"13800000001", "", "13800000001"},
        {"1.3800000001E10", "General", "13800000001"},
        {"12.5", "", "12.5"},
        {"0.30000000000000004", "", "0.3"},
        {"-0.01", "", "-0.01"},
        {"1E-7", "", "0.0000001"},
        {"1E+20", "", "100000000000000000000"},
        // Dates of the 1900 system: 32874 is 1990-01-01.
        {"32874", "yyyy-mm-dd", "1990-01-01"},
        {"32874", "yyyy/m/d", "1990/1/1"},
        {"32874", "yyyy\"年\"m\"月\"d\"日\"", "1990年1月1日"},
        {"32874", "[$-804]yyyy-mm-dd;@", "1990-01-01"},
        {"32874", "d-mmm-yy", "1-Jan-90"},
        {"32874.75", "yyyy-mm-dd hh:mm:ss", "1990-01-01 18:00:00"},
        {"32874.75", "h:mm AM/PM", "6:00 PM"},
        {"32874.5", "上午/下午h\"时\"mm\"分\"", "下午12时00分"},
        {"1.5", "[h]:mm:ss", "36:00:00"},
        {"59", "yyyy-mm-dd", "1900-02-28"},
        {"60", "yyyy-mm-dd", "1900-02-29"},  // the day the 1900 system counts though it never was
        {"61", "yyyy-mm-dd", "1900-03-01"},
        {"0.000011574", "hh:mm:ss", "00:00:01"},  // rounded to the second
        {"-1", "yyyy-mm-dd", "-1"},          // no date: the number as it is
        // Numbers through their format.
        {"1234.5", "0.00", "1234.50"},
        {"1234567.891", "#,##0.00", "1,234,567.89"},
        {"0.125", "0.0%", "12.5%"},
        {"99", "0\"元\"", "99元"},
        {"-3", "0", "-3"},
        {"13800000001", "@", "13800000001"},
        {"12345.678", "0.00E+00", "12345.678"},  // exponents are not rendered: General
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RenderNumber(c.value, c.code), c.shown) << c.value << " as " << c.code;
    }
    // The 1904 system counts from 1904-01-01.
    EXPECT_EQ(RenderNumber("0", "yyyy-mm-dd", true), "1904-01-01");
    EXPECT_EQ(RenderNumber("31412", "yyyy-mm-dd", true), "1990-01-01");
}

TEST(NumberFormat, TellsDateFormatsFromOthers) {
    for (int id : {14, 15, 17, 20, 22, 31, 45, 46, 57, 58}) {
        EXPECT_TRUE(IsDateFormat(BuiltinFormatCode(id))) << id;
    }
    for (const char* code : {"", "0.00", "#,##0", "0%", "@", "0.00E+00", "\"day\"0"}) {
        EXPECT_FALSE(IsDateFormat(code)) << code;
    }
    EXPECT_EQ(RenderNumber("32874", BuiltinFormatCode(14)), "1990/1/1");
}

}  // namespace
}  // namespace tellam::platform::xlsx
