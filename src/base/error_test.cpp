/*
 * Tests the error values, the propagation macros and the reporting of dropped failures. Small
 * helpers that fail on odd numbers drive the macros; they fail with one shared sentinel, so a test
 * can tell by identity that the failure came through unchanged. The fixture for Ignore puts a
 * recording sink in place of the default and takes it out again, while one further test runs with
 * the default and reads standard error.
 */
#include "base/error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tellam {
namespace {

inline const Error ErrSample = Error::New("样例错误");

struct Payload {
    int code;
};
// The JSON library finds this by argument-dependent lookup, so it has to stay in Payload's
// namespace.
void to_json(nlohmann::json& j, const Payload& p) { j = nlohmann::json{{"code", p.code}}; }

Result<int> Half(int v) {
    if (v % 2 != 0) return Fail(ErrSample);
    return v / 2;
}

Result<int> Quarter(int v) {
    // Quarter(6) gets past this line with 3 and fails on the next; an odd v fails here.
    auto h = TL_TRY(Half(v));
    return TL_TRY(Half(h));
}

Status MustBeEven(int v) {
    if (v % 2 != 0) return Fail(ErrSample);
    return Ok();
}

Status CheckEven(int v) {
    TL_CHECK(MustBeEven(v));
    return Ok();
}

TEST(Error, WrapJoinsContextAndCauseAndKeepsIdentity) {
    Error e = Error::Wrap("外层", Error::Wrap("中层", ErrSample));
    EXPECT_EQ(e.Text(), "外层: 中层: 样例错误");
    EXPECT_TRUE(e.Is(ErrSample));
    EXPECT_FALSE(e.Is(Error::New("样例错误"))) << "same text, other identity";
    ASSERT_NE(e.Cause(), nullptr);
    EXPECT_EQ(e.Cause()->Text(), "中层: 样例错误");
}

TEST(Error, PayloadFoundAlongChainAndIsTheJsonForm) {
    Error base = Error::WithPayload("带载荷", Payload{7});
    Error wrapped = Error::Wrap("上下文", base);
    // The payload is on the inner error only, so the lookup has to go down the chain.
    ASSERT_NE(wrapped.As<Payload>(), nullptr);
    EXPECT_EQ(wrapped.As<Payload>()->code, 7);
    EXPECT_EQ(wrapped.ToJson(), (nlohmann::json{{"code", 7}}));
    EXPECT_EQ(Error::New("x").ToJson(), nlohmann::json::object());
    EXPECT_EQ(Error::New("x").As<Payload>(), nullptr);
}

TEST(Error, TryAndCheckPropagate) {
    EXPECT_EQ(Quarter(8).value(), 2);
    ASSERT_FALSE(Quarter(6).has_value());
    EXPECT_TRUE(Quarter(6).error().Is(ErrSample));
    EXPECT_TRUE(CheckEven(4).has_value());
    EXPECT_FALSE(CheckEven(3).has_value());
}

TEST(Error, SystemReasonsAreWordedForTheOperatorAndKeptForTheLog) {
    struct Case {
        int errnum;
        const char* text;
        const char* logged;
    };
    // EHWPOISON has no wording of its own, so it shows the fallback with its number, 133 on Linux.
    for (const Case& c : {Case{EISDIR, "保存失败: 目标是一个文件夹", "保存失败: 目标是一个文件夹 [Is a directory]"},
                          Case{ENOENT, "保存失败: 文件或文件夹不存在", "[No such file or directory]"},
                          Case{EROFS, "保存失败: 所在磁盘是只读的", "[Read-only file system]"},
                          Case{EHWPOISON, "保存失败: 系统错误（错误码 133）", "[Memory page has hardware error]"}}) {
        Error e = Error::FromErrno("保存失败", c.errnum);
        EXPECT_EQ(e.Text(), c.text);
        EXPECT_NE(e.LogText().find(c.logged), std::string::npos) << e.LogText();
    }
    // Details further down the chain reach the log through every wrapper.
    Error wrapped = Error::Wrap("保存配置文件失败", Error::Wrap("替换文件失败", SystemError(EISDIR)));
    EXPECT_EQ(wrapped.Text(), "保存配置文件失败: 替换文件失败: 目标是一个文件夹");
    EXPECT_EQ(wrapped.LogText(), "保存配置文件失败: 替换文件失败: 目标是一个文件夹 [Is a directory]");
    EXPECT_EQ(Error::New("无详情").LogText(), "无详情");
}

// Keeps what Ignore reports for the length of one test.
class IgnoreTest : public ::testing::Test {
protected:
    struct Seen {
        std::string reason, error, location;
    };
    // Static because the sink is a plain function pointer: its lambda can't capture the fixture.
    static inline std::vector<Seen> seen;

    void SetUp() override {
        // The list outlives each test, so it has to be emptied here.
        seen.clear();
        SetDroppedFailureSink([](const DroppedFailure& f) {
            seen.push_back({std::string(f.reason), f.error.Text(), f.Location()});
        });
    }
    // Null brings the default sink back, which the test of standard error below relies on.
    void TearDown() override { SetDroppedFailureSink(nullptr); }
};

TEST_F(IgnoreTest, ReportsAFailureWithItsReasonAndPlaceAndDropsASuccessSilently) {
    Ignore(MustBeEven(2), "成功不报告");
    Ignore(Half(4), "成功不报告");
    EXPECT_TRUE(seen.empty());

    // Must stay directly above the Ignore call, whose line is the one reported.
    const int line = __LINE__ + 1;
    Ignore(Half(3), "只是试算");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].reason, "只是试算");
    EXPECT_EQ(seen[0].error, "样例错误");
    // The tree's own path, not the build machine's.
    EXPECT_EQ(seen[0].location, "src/base/error_test.cpp:" + std::to_string(line));
}

TEST(IgnoreDefault, WritesOneLineToStandardError) {
    ::testing::internal::CaptureStderr();
    Ignore(MustBeEven(1), "只是试算");
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(out, ::testing::MatchesRegex(
                         "tellam: 已忽略的失败（只是试算）: 样例错误 \\[src/base/error_test.cpp:[0-9]+\\]\n"));
}

}  // namespace
}  // namespace tellam
