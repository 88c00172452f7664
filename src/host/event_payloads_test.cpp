/*
 * Checks the JSON form of the payload records in both directions: exact text for the output,
 * equality after a round trip, and the split between input that decodes to zero values and input
 * that is refused.
 */
#include "host/event_payloads.h"

#include <gtest/gtest.h>

namespace tellam::host {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

TEST(EventPayloads, KeysAreThePagesKeysInFieldOrder) {
    ReceiptPrintFailed failed{"pos", 12, "XP-58", "缺纸", 4000000000u};
    // ordered_json is used because it keeps the field order. The job id lies above the signed
    // 32-bit range, so it also shows that the number is written as unsigned.
    EXPECT_EQ(ordered_json(failed).dump(),
              R"({"target":"pos","ref":12,"printer":"XP-58","message":"缺纸","jobId":4000000000})");
    FilesDroppedPayload dropped{"w3", {"/tmp/a.xlsx"}, -5, 7, "drop", "import", {"zone", "active"}};
    EXPECT_EQ(ordered_json(dropped).dump(),
              R"({"window":"w3","filenames":["/tmp/a.xlsx"],"x":-5,"y":7,"elementId":"drop",)"
              R"("dropTarget":"import","classList":["zone","active"]})");
    // A derived dismiss type goes through the functions of its base.
    EXPECT_EQ(json(MemberPickerDismiss{{"pos-2"}}).dump(), R"({"opener":"pos-2"})");
    // Plain json sorts its keys, so "handle" precedes "title" although the record lists them the
    // other way; 0x1234 is 4660.
    EXPECT_EQ(json(Opened{"张三", 0x1234}).dump(), R"({"handle":4660,"title":"张三"})");
}

TEST(EventPayloads, NestedRecordsRoundTrip) {
    CheckoutCommissionContext ctx{"9f86d081884c7d659a2feaa0c55ad015", "pos", "consume", 12800, "李四",
                                  {3, 5},
                                  CheckoutCommissionDraft{"actual", 12800, "rate", 500, 0, {{3, 6000}, {5, 4000}}}};
    json j = ctx;
    EXPECT_EQ(j["commission"]["shares"][1]["shareBp"], 4000);
    EXPECT_EQ(j.get<CheckoutCommissionContext>(), ctx);

    // The missing commission must be written as null and the empty list as an array, so that a
    // page finds both keys.
    CheckoutCommissionConfirmed none{"r1", {}, std::nullopt};
    json jn = none;
    EXPECT_TRUE(jn["commission"].is_null());
    EXPECT_TRUE(jn["employeeIds"].is_array());
    EXPECT_EQ(jn.get<CheckoutCommissionConfirmed>(), none);
}

TEST(EventPayloads, PageSentMissingNullAndUnknownKeysDecodeToZero) {
    auto ctx = json::parse(R"({"requestId":"r1","memberId":null,"extra":1,"itemIds":[4,null]})")
                   .get<ConsumeItemPickerContext>();
    // The null id and the null list element both become 0, and the list keeps its length of two.
    EXPECT_EQ(ctx, (ConsumeItemPickerContext{"r1", "", 0, {4, 0}}));
    // A null for the whole payload is accepted as well and gives a record of zero values.
    EXPECT_EQ(json(nullptr).get<MemberPickerSelected>(), MemberPickerSelected{});
    EXPECT_EQ(json::parse(R"({"requestId":"r","commission":null})").get<CheckoutCommissionConfirmed>().Commission,
              std::nullopt);
}

TEST(EventPayloads, WronglyTypedPageValuesAreRefused) {
    struct Case {
        const char* what;
        const char* text;
    };
    // Each text breaks one rule of MemberPickerSelected; the last two are neither an object nor
    // null.
    for (const Case& c : {
             Case{"negative id", R"({"memberId":-1})"},
             Case{"fractional id", R"({"memberId":1.5})"},
             Case{"id as text", R"({"memberId":"7"})"},
             Case{"text as number", R"({"requestId":7})"},
             Case{"not an object", R"([1,2])"},
             Case{"boolean payload", R"(true)"},
         }) {
        EXPECT_THROW(json::parse(c.text).get<MemberPickerSelected>(), json::type_error) << c.what;
    }
    // One above the largest 32-bit value.
    EXPECT_THROW(json::parse(R"({"jobId":4294967296})").get<ReceiptPrintFailed>(), json::type_error);
    EXPECT_THROW(json::parse(R"({"itemIds":[1,-2]})").get<ConsumeItemPickerConfirmed>(), json::type_error);
    EXPECT_THROW(json::parse(R"({"itemIds":5})").get<ConsumeItemPickerConfirmed>(), json::type_error);
    // The wrong type sits three levels down, below an optional, a list and a record.
    EXPECT_THROW(json::parse(R"({"commission":{"shares":[{"shareBp":"x"}]}})").get<CheckoutCommissionConfirmed>(),
                 json::type_error);
    // One above the int64 maximum, which the parser still accepts as an unsigned integer.
    EXPECT_THROW(json::parse(R"({"actualAmount":9223372036854775808})").get<CheckoutCommissionContext>(),
                 json::type_error);
}

}  // namespace
}  // namespace tellam::host
