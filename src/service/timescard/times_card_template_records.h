#pragma once

// The saves and the list filter of the count card templates, which the
// template service takes as they are decoded, and its answers, declared once.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "repository/timescard/times_card_template_repository.h"

namespace tellam::service {

// What an operator gives for a new or edited template; stored trimmed.
// Money is fen. No item ids: the card covers every item.
struct TimesCardTemplateSaveRequest {
    std::string Name;
    model::TimesCardDuration Duration;
    int64_t CustomDays = 0;
    std::vector<uint64_t> ItemIDs;
    int64_t TotalTimes = 0;
    int64_t DailyLimit = 0;  // 0: no daily limit
    int64_t Amount = 0;      // becomes the template's OpenAmount
    std::string DefaultRemark;
    int64_t Sort = 0;

    static constexpr auto Schema() {
        using R = TimesCardTemplateSaveRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimesCardTemplateSaveRequest", v::Field("Name", &R::Name, "name", "required,max=50", "卡种名称"),
            v::Field("Duration", &R::Duration, "duration", "required,oneof", "有效期"),
            v::Field("CustomDays", &R::CustomDays, "customDays", "omitempty,min=1,max=3650", "自定义天数"),
            v::Field("ItemIDs", &R::ItemIDs, "itemIds", "dive,min=1", "可用项目"),
            v::Field("TotalTimes", &R::TotalTimes, "totalTimes", "required,min=1,max=9999", "总次数"),
            v::Field("DailyLimit", &R::DailyLimit, "dailyLimit", "min=0,max=9999", "每日次数上限"),
            v::Field("Amount", &R::Amount, "amount", "required,min=1,max=10000000", "开卡金额"),
            v::Field("DefaultRemark", &R::DefaultRemark, "defaultRemark", "omitempty,max=255", "默认备注"),
            v::Field("Sort", &R::Sort, "sort", "min=0", "排序号"));
    }
};

// An edit; its "sort" is ignored (the place changes through Reorder).
struct TimesCardTemplateUpdateRequest : TimesCardTemplateSaveRequest {
    uint64_t ID = 0;

    static constexpr auto Schema() {
        using R = TimesCardTemplateUpdateRequest;
        namespace v = infra::validator;
        return v::Record<R>("TimesCardTemplateUpdateRequest",
                            v::Field("ID", &R::ID, "id", "required", "计次卡卡种"),
                            v::Embed<TimesCardTemplateSaveRequest>("TimesCardTemplateSaveRequest"));
    }
};

// The screen and the card-opening window read every template; the
// connector a page at a time. The template query's filter, as it is: page 0
// with a page size is the first page, page size 0 every template.
struct TimesCardTemplateListRequest : repository::TimesCardTemplateQuery {
    static constexpr auto Schema() {
        using R = TimesCardTemplateListRequest;
        namespace v = infra::validator;
        return v::Record<R>("TimesCardTemplateListRequest",
                            v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Field("EnabledOnly", &R::EnabledOnly, "enabledOnly", "", "仅启用"));
    }
};

// A covered item as the catalogue has it now; the name of a deleted item is
// the one stored with the template.
struct TimesCardTemplateItemResponse {
    uint64_t ConsumeItemID = 0;
    std::string ItemName;
    model::TimesCardTemplateItemStatus Status;

    static constexpr auto Schema() {
        using R = TimesCardTemplateItemResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimesCardTemplateItemResponse",
                            v::Field("ConsumeItemID", &R::ConsumeItemID, "consumeItemId"),
                            v::Field("ItemName", &R::ItemName, "itemName"), v::Field("Status", &R::Status, "status"));
    }
};

struct TimesCardTemplateResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};
    std::string Name;
    model::TimesCardDuration Duration;
    int64_t CustomDays = 0;
    int64_t TotalTimes = 0;
    int64_t DailyLimit = 0;
    int64_t OpenAmount = 0;
    std::string DefaultRemark;
    bool AllItems = false;
    bool Enabled = true;
    int64_t Sort = 0;
    // Whether a card can be opened from it now: every item there and on.
    bool Valid = false;
    std::vector<TimesCardTemplateItemResponse> Items;  // empty for an all-items template

    static constexpr auto Schema() {
        using R = TimesCardTemplateResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimesCardTemplateResponse", v::Field("ID", &R::ID, "id"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"), v::Field("Name", &R::Name, "name"),
            v::Field("Duration", &R::Duration, "duration"), v::Field("CustomDays", &R::CustomDays, "customDays"),
            v::Field("TotalTimes", &R::TotalTimes, "totalTimes"), v::Field("DailyLimit", &R::DailyLimit, "dailyLimit"),
            v::Field("OpenAmount", &R::OpenAmount, "openAmount"),
            v::Field("DefaultRemark", &R::DefaultRemark, "defaultRemark"),
            v::Field("AllItems", &R::AllItems, "allItems"), v::Field("Enabled", &R::Enabled, "enabled"),
            v::Field("Sort", &R::Sort, "sort"), v::Field("Valid", &R::Valid, "valid"),
            v::Field("Items", &R::Items, "items"));
    }
};

struct TimesCardTemplateListResponse {
    int64_t Total = 0;
    std::vector<TimesCardTemplateResponse> List;

    static constexpr auto Schema() {
        using R = TimesCardTemplateListResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimesCardTemplateListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

}  // namespace tellam::service
