#pragma once

// The answers of the count cards as every page, the receipts and the message
// texts read them, and the list and opening requests the card service takes
// as sent, declared once; the card service builds the answers.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "model/times_card.h"
#include "repository/timescard/times_card_repository.h"
#include "service/party_records.h"
#include "service/staff/staff_records.h"

namespace tellam::service {

// The list filters as the query takes them; a page that sends no page is
// given the first, no page size ten. An empty status: every live card.
struct TimesCardListRequest : repository::TimesCardFilter {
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
// replace the ones sent here, which must still pass these rules. The
// service takes the start date parsed.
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
    std::optional<PrepaidCommissionInput> Commission;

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

struct TimesCardItemResponse {
    uint64_t ConsumeItemID = 0;
    std::string ItemName;

    static constexpr auto Schema() {
        using R = TimesCardItemResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimesCardItemResponse", v::Field("ConsumeItemID", &R::ConsumeItemID, "consumeItemId"),
                            v::Field("ItemName", &R::ItemName, "itemName"));
    }
};

// Money in fen. The member and opening account blocks are zero and empty
// when their rows are not loaded; the voiding account and the void moment
// are null on a live card. The phone number is sent in full: the pages mask
// it for accounts that may not see it.
struct TimesCardResponse {
    uint64_t ID = 0;
    std::string Name;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};
    uint64_t MemberID = 0;
    BillMemberResponse Member;
    model::TimesCardDuration Duration;
    int64_t CustomDays = 0;
    std::chrono::system_clock::time_point StartDate{};
    std::optional<std::chrono::system_clock::time_point> ExpireDate;  // null: permanent
    int64_t TotalTimes = 0;
    int64_t UsedTotal = 0;
    int64_t RemainingTotal = 0;  // never below 0
    int64_t DailyLimit = 0;      // 0: no daily limit
    int64_t UsedToday = 0;
    bool AllItems = false;
    std::vector<TimesCardItemResponse> Items;  // empty for an all-items card
    int64_t OpenAmount = 0;
    int64_t CashPay = 0;
    model::PayChannel PayChannel;
    std::string Remark;
    uint64_t AdminID = 0;
    BillAdminResponse Admin;
    model::TimesCardStatus Status;  // on the day the response was made for
    std::string VoidRemark;
    std::optional<BillAdminResponse> VoidAdmin;
    std::optional<std::chrono::system_clock::time_point> VoidedAt;

    // From a card as its reader filled it (relations, items and the used
    // counts), with the status of `day` (a local midnight).
    static TimesCardResponse Of(const model::TimesCard& card, std::chrono::system_clock::time_point day);

    static constexpr auto Schema() {
        using R = TimesCardResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimesCardResponse", v::Field("ID", &R::ID, "id"), v::Field("Name", &R::Name, "name"),
            v::Field("CreatedAt", &R::CreatedAt, "createdAt"), v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"),
            v::Field("MemberID", &R::MemberID, "memberId"), v::Field("Member", &R::Member, "member"),
            v::Field("Duration", &R::Duration, "duration"), v::Field("CustomDays", &R::CustomDays, "customDays"),
            v::Field("StartDate", &R::StartDate, "startDate"), v::Field("ExpireDate", &R::ExpireDate, "expireDate"),
            v::Field("TotalTimes", &R::TotalTimes, "totalTimes"), v::Field("UsedTotal", &R::UsedTotal, "usedTotal"),
            v::Field("RemainingTotal", &R::RemainingTotal, "remainingTotal"),
            v::Field("DailyLimit", &R::DailyLimit, "dailyLimit"), v::Field("UsedToday", &R::UsedToday, "usedToday"),
            v::Field("AllItems", &R::AllItems, "allItems"), v::Field("Items", &R::Items, "items"),
            v::Field("OpenAmount", &R::OpenAmount, "openAmount"), v::Field("CashPay", &R::CashPay, "cashPay"),
            v::Field("PayChannel", &R::PayChannel, "payChannel"), v::Field("Remark", &R::Remark, "remark"),
            v::Field("AdminID", &R::AdminID, "adminId"), v::Field("Admin", &R::Admin, "admin"),
            v::Field("Status", &R::Status, "status"), v::Field("VoidRemark", &R::VoidRemark, "voidRemark"),
            v::Field("VoidAdmin", &R::VoidAdmin, "voidAdmin"), v::Field("VoidedAt", &R::VoidedAt, "voidedAt"));
    }
};

struct TimesCardListResponse {
    int64_t Total = 0;
    std::vector<TimesCardResponse> List;

    static constexpr auto Schema() {
        using R = TimesCardListResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimesCardListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

// One of a member's cards and why it cannot pay for the item asked about
// (empty: it can).
struct TimesCardUsabilityResponse {
    TimesCardResponse Card;
    model::TimesCardUnusableReason Reason;

    static constexpr auto Schema() {
        using R = TimesCardUsabilityResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimesCardUsabilityResponse", v::Field("Card", &R::Card, "card"),
                            v::Field("Reason", &R::Reason, "reason"));
    }
};

struct TimesCardPreviewExpireResponse {
    std::chrono::system_clock::time_point StartDate{};
    std::optional<std::chrono::system_clock::time_point> ExpireDate;  // null: permanent

    static constexpr auto Schema() {
        using R = TimesCardPreviewExpireResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimesCardPreviewExpireResponse", v::Field("StartDate", &R::StartDate, "startDate"),
                            v::Field("ExpireDate", &R::ExpireDate, "expireDate"));
    }
};

}  // namespace tellam::service
