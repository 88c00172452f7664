#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"
#include "model/enums.h"

namespace tellam::service {

inline const Error ErrNoMemberLevels = Error::New("系统尚未配置会员等级，请先在“会员等级”中维护");

// One checked row of an import workbook.
struct MemberImportRow {
    int64_t RowNo = 0;  // the sheet row number, from 2
    std::string Nickname;
    std::string Phone;
    model::Gender Gender{""};  // empty: secret
    std::string Birthday;  // "YYYY-MM-DD" or empty
    std::string LevelName;  // empty: the lowest level
    std::string Remark;
};

// What became of one row, in row order.
struct MemberImportResult {
    int64_t RowNo = 0;
    bool Success = false;
    std::string Reason;  // empty on success
};

// The reason an import row shows for a creation error: the two fixed member
// errors by their own text, wherever they sit in the chain; any other error
// by its full text.
std::string memberImportReason(const Error& err);

}  // namespace tellam::service
