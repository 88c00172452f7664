/*
 * Describes what goes in and out of the workbook calls, each struct through its own Schema(). The
 * request's fields carry rules and a label for messages, while the answers give only their JSON
 * keys, since they are filled here and not checked as input. The export and file answers have a
 * Canceled flag, so a dialog the user closes can be told apart from an error.
 */
#pragma once

// The requests and answers of the member workbooks: the export, the import
// template and the import.

#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"

namespace tellam::controller {

struct MemberExportRequest {
    std::string Keyword;
    uint64_t LevelID = 0;  // 0: every level

    static constexpr auto Schema() {
        using R = MemberExportRequest;
        namespace v = infra::validator;
        // Both fields are optional: omitempty lets an empty keyword and level 0 past the rules
        // that follow it. Without it, min=1 would refuse the 0 that stands for every level.
        return v::Record<R>("MemberExportRequest",
                            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
                            v::Field("LevelID", &R::LevelID, "levelId", "omitempty,min=1", "等级"));
    }
};

struct MemberExportResponse {
    int64_t Count = 0;
    std::string Path;
    bool Canceled = false;

    static constexpr auto Schema() {
        using R = MemberExportResponse;
        namespace v = infra::validator;
        return v::Record<R>("MemberExportResponse", v::Field("Count", &R::Count, "count"),
                            v::Field("Path", &R::Path, "path"), v::Field("Canceled", &R::Canceled, "canceled"));
    }
};

struct MemberFileResult {
    std::string Path;
    bool Canceled = false;

    static constexpr auto Schema() {
        using R = MemberFileResult;
        namespace v = infra::validator;
        return v::Record<R>("MemberFileResult", v::Field("Path", &R::Path, "path"),
                            v::Field("Canceled", &R::Canceled, "canceled"));
    }
};

// One refused row. The import answer holds these in a vector, so this struct has to be declared
// before it.
struct MemberImportFailure {
    int64_t Row = 0;
    std::string Phone;
    std::string Reason;

    // Compares row, phone and reason, which lets whole lists of failures be compared with ==.
    bool operator==(const MemberImportFailure&) const = default;

    static constexpr auto Schema() {
        using R = MemberImportFailure;
        namespace v = infra::validator;
        return v::Record<R>("MemberImportFailure", v::Field("Row", &R::Row, "row"),
                            v::Field("Phone", &R::Phone, "phone"), v::Field("Reason", &R::Reason, "reason"));
    }
};

struct MemberImportResponse {
    int64_t Total = 0;
    int64_t Success = 0;
    int64_t Failed = 0;
    // Two separate flags, because the import has two dialogs: the choice of the file and the
    // saving of the report. With ReportCanceled set, the counts and Failures can still hold the
    // result of an import that ran.
    bool Canceled = false;
    bool ReportCanceled = false;
    std::string ReportPath;
    std::vector<MemberImportFailure> Failures;  // empty, never null, when none failed

    static constexpr auto Schema() {
        using R = MemberImportResponse;
        namespace v = infra::validator;
        return v::Record<R>("MemberImportResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("Success", &R::Success, "success"), v::Field("Failed", &R::Failed, "failed"),
                            v::Field("Canceled", &R::Canceled, "canceled"),
                            v::Field("ReportCanceled", &R::ReportCanceled, "reportCanceled"),
                            v::Field("ReportPath", &R::ReportPath, "reportPath"),
                            v::Field("Failures", &R::Failures, "failures"));
    }
};

}  // namespace tellam::controller
