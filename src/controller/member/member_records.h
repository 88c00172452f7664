/*
 * Holds the two member updates the controller decodes itself and takes the other records over from
 * the service by name. Each struct describes itself through Schema(), which ties a C++ member to
 * its JSON key, its validation rules and the label used in messages. The using-declarations name
 * the very same types, so a value goes to or from the service without conversion.
 */
#pragma once

// The requests of the bound service "Member" that only the controller
// decodes; the rest, and the answers, are the member service's
// (service/member/member_records.h).

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "service/member/member_records.h"

namespace tellam::controller {

struct MemberUpdateRemarkRequest {
    uint64_t ID = 0;
    std::string Remark;

    static constexpr auto Schema() {
        using R = MemberUpdateRemarkRequest;
        namespace v = infra::validator;
        // An empty remark passes because of omitempty; a filled one is held to max=255.
        return v::Record<R>("MemberUpdateRemarkRequest", v::Field("ID", &R::ID, "id", "required", "会员"),
                            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

struct MemberUpdateLevelRequest {
    uint64_t ID = 0;
    uint64_t LevelID = 0;

    static constexpr auto Schema() {
        using R = MemberUpdateLevelRequest;
        namespace v = infra::validator;
        return v::Record<R>("MemberUpdateLevelRequest", v::Field("ID", &R::ID, "id", "required", "会员"),
                            v::Field("LevelID", &R::LevelID, "levelId", "required", "等级"));
    }
};

using service::MemberCreateRequest;
using service::MemberExportRequest;
using service::MemberExportResponse;
using service::MemberFileResult;
using service::MemberImportFailure;
using service::MemberImportResponse;
using service::MemberInfoResponse;
using service::MemberListRequest;
using service::MemberListResponse;
using service::MemberRecordCountsResponse;
using service::MemberUpdateProfileRequest;

}  // namespace tellam::controller
