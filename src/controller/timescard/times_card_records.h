#pragma once

// The requests of the bound service "TimesCard" that only it decodes,
// declared once; the list and opening requests and every answer are the
// card service's (service/timescard/times_card_records.h).

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"
#include "model/enums.h"

namespace tellam::controller {

struct TimesCardVoidRequest {
    uint64_t ID = 0;
    std::string Remark;

    static constexpr auto Schema() {
        using R = TimesCardVoidRequest;
        namespace v = infra::validator;
        return v::Record<R>("TimesCardVoidRequest", v::Field("ID", &R::ID, "id", "required", "计次卡"),
                            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "作废原因"));
    }
};

// Which of a member's cards may pay for one consume item.
struct TimesCardUsabilityRequest {
    uint64_t MemberID = 0;
    uint64_t ItemID = 0;

    static constexpr auto Schema() {
        using R = TimesCardUsabilityRequest;
        namespace v = infra::validator;
        return v::Record<R>("TimesCardUsabilityRequest", v::Field("MemberID", &R::MemberID, "memberId", "required", "会员"),
                            v::Field("ItemID", &R::ItemID, "itemId", "required", "消费项目"));
    }
};

struct TimesCardPreviewExpireRequest {
    model::TimesCardDuration Duration;
    std::string StartDate;  // YYYY-MM-DD; empty: today
    int64_t CustomDays = 0;

    static constexpr auto Schema() {
        using R = TimesCardPreviewExpireRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimesCardPreviewExpireRequest", v::Field("Duration", &R::Duration, "duration", "required,oneof", "有效期"),
            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "生效日期"),
            v::Field("CustomDays", &R::CustomDays, "customDays", "omitempty,min=1,max=3650", "自定义天数"));
    }
};

}  // namespace tellam::controller
