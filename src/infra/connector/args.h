#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"

// The argument rules several tools share: dates, date ranges, keywords, the
// summary range and paging.
namespace tellam::infra::connector {

using TimePoint = std::chrono::system_clock::time_point;

inline constexpr std::string_view kStartDateLabel = "开始日期";
inline constexpr std::string_view kEndDateLabel = "结束日期";
inline constexpr std::size_t kMaxKeywordChars = 50;
inline constexpr int kMaxSummaryDays = 366;
inline constexpr int64_t kDefaultPageSize = 20;
inline constexpr int64_t kMaxPageSize = 50;

inline constexpr std::string_view kStartAfterEnd = "开始日期不能晚于结束日期";

// A tool about one member was given member id 0 (the tools a client usually
// reaches from the member search).
inline const Error ErrMemberIDRequired = Error::New("会员 ID 必须大于 0；可先用 search_members 按手机号或昵称查得");

// A tool that serves one member, called without one (the short form; the
// ones that point to search_members use ErrMemberIDRequired).
inline constexpr std::string_view kMemberIDZero = "会员 ID 必须大于 0";

// A "YYYY-MM-DD" text (trimmed) as that day's local midnight; empty gives
// none; anything else "<label>格式不正确，应为 YYYY-MM-DD".
[[nodiscard]] Result<std::optional<TimePoint>> ParseDate(std::string_view text, std::string_view label);

// Both bounds readable, and the start not after the end when both are given.
[[nodiscard]] ::tellam::Status ValidateDateRange(std::string_view start, std::string_view end);

// The keyword trimmed; more than 50 characters (code points) is refused.
[[nodiscard]] Result<std::string> NormalizeKeyword(std::string_view text);

// The days of a summary, both local midnights and both included.
struct DayRange {
    TimePoint first;
    TimePoint last;
};

// No dates: today; only a start: from it to today; only an end: that day;
// both: from the start to the end. At most 366 days, the start not after
// the end (a start in the future without an end is refused as well).
[[nodiscard]] Result<DayRange> ResolveSummaryRange(std::string_view start, std::string_view end,
                                                   const base::Clock& clock);

// The page actually used: a page below 1 is 1; a page size below 1 is 20,
// above 50 is 50. Never an error.
struct Paging {
    int64_t page = 1;
    int64_t pageSize = kDefaultPageSize;
};
Paging NormalizePaging(int64_t page, int64_t pageSize);

// The same for a list that a page size of 0 gives whole: a page below 1 is
// 1; a page size below 0 is 0, above 50 is 50.
Paging NormalizeWholeOrPage(int64_t page, int64_t pageSize);

// Empty, or one of `allowed` exactly as sent: a filter the client got
// almost right (" normal", "NORMAL") would otherwise quietly select nothing.
[[nodiscard]] ::tellam::Status CheckFilter(std::string_view value, std::span<const std::string_view> allowed,
                                           const Error& refusal);

struct RecordQuery;

// One member's ledger query with the page actually used and the dates
// trimmed, as the reader receives them.
RecordQuery OneMemberQuery(uint64_t member, int64_t page, int64_t pageSize, std::string status, std::string type,
                           std::string_view start, std::string_view end);

}  // namespace tellam::infra::connector
