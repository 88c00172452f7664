#pragma once

// The requests of the bound service "TimesCard", declared once; its answers
// are the card service's (service/timescard/times_card_records.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/staff/commission_plan.h"
#include "infra/validator/schema.h"
#include "model/enums.h"

namespace tellam::controller {

struct TimesCardListRequest {
    int64_t Page = 0;      // 0: the first page
    int64_t PageSize = 0;  // 0: ten
    uint64_t MemberID = 0;
    model::TimesCardDuration Duration;
    model::TimesCardStatus Status;  // empty: every live card

    static constexpr auto Schema() {
        using R = TimesCardListRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimesCardListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
            v::Field("MemberID", &R::MemberID, "memberId", "omitempty,min=1", "会员"),
            v::Field("Duration", &R::Duration, "duration", "omitempty,oneof", "有效期"),
            v::Field("Status", &R::Status, "status", "omitempty,oneof", "状态"));
    }
};

// Money in fen. With a template, its tier, uses, limit, price and items
// replace the ones sent here, which must still pass these rules.
struct TimesCardOpenRequest {
    uint64_t MemberID = 0;
    uint64_t TemplateID = 0;  // 0: no template
    model::TimesCardDuration Duration;
    std::string StartDate;  // YYYY-MM-DD; empty: today
    int64_t CustomDays = 0;
    std::vector<uint64_t> ItemIDs;  // empty: every item
    int64_t TotalTimes = 0;
    int64_t DailyLimit = 0;  // 0: no daily limit
    int64_t Amount = 0;
    model::PayChannel PayChannel{""};
    std::string Remark;
    std::vector<uint64_t> EmployeeIDs;
    std::optional<service::PrepaidCommissionInput> Commission;

    static constexpr auto Schema() {
        using R = TimesCardOpenRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimesCardOpenRequest", v::Field("MemberID", &R::MemberID, "memberId", "required", "会员"),
            v::Field("TemplateID", &R::TemplateID, "templateId", "omitempty,min=1", "计次卡卡种"),
            v::Field("Duration", &R::Duration, "duration", "required,oneof", "有效期"),
            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "生效日期"),
            v::Field("CustomDays", &R::CustomDays, "customDays", "omitempty,min=1,max=3650", "自定义天数"),
            v::Field("ItemIDs", &R::ItemIDs, "itemIds", "dive,min=1", "可用项目"),
            v::Field("TotalTimes", &R::TotalTimes, "totalTimes", "required,min=1,max=9999", "总次数"),
            v::Field("DailyLimit", &R::DailyLimit, "dailyLimit", "min=0,max=9999", "每日次数上限"),
            v::Field("Amount", &R::Amount, "amount", "required,min=1,max=10000000", "开卡金额"),
            v::Field("PayChannel", &R::PayChannel, "payChannel", "omitempty,oneof", "收款方式"),
            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"),
            v::Field("EmployeeIDs", &R::EmployeeIDs, "employeeIds", "omitempty,max=20,unique,dive,min=1", "业绩归属"),
            v::Field("Commission", &R::Commission, "commission"));
    }
};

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
