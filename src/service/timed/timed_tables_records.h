/*
 * Pairs each record with a static Schema that ties its members to wire keys and, on requests, to
 * rule strings and labels. Derived requests embed their parent's schema instead of repeating it,
 * so a limit has one place to change. Answers carry keys without rules. Business checks that need
 * stored data, such as a free name or a live default table, are left to the service.
 */
#pragma once

// The tables and billing templates of the timed services as the pages read
// them, and the list filters and the template save the services take as
// they are decoded, declared once.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "repository/timed/timed_named_query.h"

namespace tellam::service {

// The filter both lists take: the screens and the start window read every
// row, the connector a page at a time. A page that sends a page size
// without a page is given the first.
struct TimedNamedListRequest : repository::TimedNamedQuery {
    // With omitempty a page or size of 0 counts as not sent and passes; otherwise a size of 200 is
    // accepted and 201 refused.
    static constexpr auto Schema() {
        using R = TimedNamedListRequest;
        namespace v = infra::validator;
        // The three members are inherited, so `&R::Page` and the others are pointers to members of
        // the base query type, not of R.
        return v::Record<R>(
            "TimedNamedListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=200", "每页条数"),
            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "关键词"));
    }
};

// Declares its own Schema although it adds no field: the inherited one would describe the base
// type under the base's name.
struct TimedServiceTableListRequest : TimedNamedListRequest {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        // Pulls in the page, size and keyword rules of the shared filter, so a change there
        // reaches both lists.
        return v::Record<TimedServiceTableListRequest>(
            "TimedServiceTableListRequest", v::Embed<TimedNamedListRequest>("TimedNamedListRequest"));
    }
};

// A type apart from the table filter with the same fields, so either list can gain a filter
// without touching the other.
struct TimedServiceTemplateListRequest : TimedNamedListRequest {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<TimedServiceTemplateListRequest>(
            "TimedServiceTemplateListRequest", v::Embed<TimedNamedListRequest>("TimedNamedListRequest"));
    }
};

// InUse and CurrentServiceID describe one fact and must be filled together: true with a service
// id, or false with 0.
struct TimedServiceTableResponse {
    uint64_t ID = 0;
    std::string Name;
    std::string Remark;
    bool InUse = false;             // a running or paused service is on it
    uint64_t CurrentServiceID = 0;  // that service; 0 when free
    int64_t Sort = 0;
    // The braces start the time at the clock's epoch, so a field left unfilled holds a defined
    // value.
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};

    static constexpr auto Schema() {
        using R = TimedServiceTableResponse;
        namespace v = infra::validator;
        // The keys are written out, so renaming a member leaves what the pages read unchanged;
        // changing a key string does not.
        return v::Record<R>(
            "TimedServiceTableResponse", v::Field("ID", &R::ID, "id"), v::Field("Name", &R::Name, "name"),
            v::Field("Remark", &R::Remark, "remark"), v::Field("InUse", &R::InUse, "inUse"),
            v::Field("CurrentServiceID", &R::CurrentServiceID, "currentServiceId"),
            v::Field("Sort", &R::Sort, "sort"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"));
    }
};

struct TimedServiceTableListResponse {
    // A field of its own, not derived from List, so whoever fills the answer sets both.
    int64_t Total = 0;
    std::vector<TimedServiceTableResponse> List;

    static constexpr auto Schema() {
        using R = TimedServiceTableListResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceTableListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

// What an operator gives for a new or edited template; the name is stored
// trimmed. Money is fen; the overtime price is fen per hour.
struct TimedServiceTemplateSaveRequest {
    std::string Name;
    // Zero is a real choice here and for the fee, so their rules have min=0 without `required`,
    // which would refuse a zero.
    int64_t InitialMinutes = 0;
    int64_t InitialFee = 0;
    // Starts below the minimum of 1, so a request that leaves it out is refused.
    int64_t UnitMinutes = 0;
    // Priced by the hour whatever the unit: at 2000 fen, a 30 minute unit comes to 2000 * 30 / 60
    // = 1000 fen.
    int64_t OvertimePrice = 0;
    // Starts empty so that a missing rule fails `required` and no rule is picked silently.
    model::TimedBillingRule BillingRule{""};
    uint64_t DefaultTableID = 0;  // 0: no default table
    std::string Remark;

    static constexpr auto Schema() {
        using R = TimedServiceTemplateSaveRequest;
        namespace v = infra::validator;
        // The limits match those the service enforces again when it builds the template, so the
        // two have to move together. The default table has an empty rule: 0 is allowed, and
        // whether another id exists takes a read.
        return v::Record<R>(
            "TimedServiceTemplateSaveRequest",
            v::Field("Name", &R::Name, "name", "required,max=50", "方案名称"),
            v::Field("InitialMinutes", &R::InitialMinutes, "initialMinutes", "min=0,max=10080", "初始时段"),
            v::Field("InitialFee", &R::InitialFee, "initialFee", "min=0,max=10000000", "初始费用"),
            v::Field("UnitMinutes", &R::UnitMinutes, "unitMinutes", "required,min=1,max=1440", "最小单位"),
            v::Field("OvertimePrice", &R::OvertimePrice, "overtimePrice", "min=0,max=10000000", "超时单价"),
            v::Field("BillingRule", &R::BillingRule, "billingRule", "required,oneof", "计费临界规则"),
            v::Field("DefaultTableID", &R::DefaultTableID, "defaultTableId", "", "默认桌台"),
            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

// Being a save request itself, it can be passed as the second argument of the service's Update,
// with its ID as the first.
struct TimedServiceTemplateUpdateRequest : TimedServiceTemplateSaveRequest {
    // Left at 0 when not sent, which `required,min=1` refuses.
    uint64_t ID = 0;

    static constexpr auto Schema() {
        using R = TimedServiceTemplateUpdateRequest;
        namespace v = infra::validator;
        // Only the id is added; the rest is embedded, so an edit obeys the same limits as a new
        // template.
        return v::Record<R>("TimedServiceTemplateUpdateRequest",
                            v::Field("ID", &R::ID, "id", "required,min=1", "计费方案"),
                            v::Embed<TimedServiceTemplateSaveRequest>("TimedServiceTemplateSaveRequest"));
    }
};

struct TimedServiceTemplateResponse {
    uint64_t ID = 0;
    std::string Name;
    int64_t InitialMinutes = 0;
    int64_t InitialFee = 0;
    int64_t UnitMinutes = 0;
    int64_t OvertimePrice = 0;
    model::TimedBillingRule BillingRule;
    // May name a table deleted since the save: reading still returns the id, but saving it again
    // is refused.
    uint64_t DefaultTableID = 0;
    std::string Remark;
    int64_t Sort = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};

    static constexpr auto Schema() {
        using R = TimedServiceTemplateResponse;
        namespace v = infra::validator;
        // The editable fields use the same keys as the save request, so a page can send back what
        // it read.
        return v::Record<R>("TimedServiceTemplateResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Name", &R::Name, "name"),
                            v::Field("InitialMinutes", &R::InitialMinutes, "initialMinutes"),
                            v::Field("InitialFee", &R::InitialFee, "initialFee"),
                            v::Field("UnitMinutes", &R::UnitMinutes, "unitMinutes"),
                            v::Field("OvertimePrice", &R::OvertimePrice, "overtimePrice"),
                            v::Field("BillingRule", &R::BillingRule, "billingRule"),
                            v::Field("DefaultTableID", &R::DefaultTableID, "defaultTableId"),
                            v::Field("Remark", &R::Remark, "remark"), v::Field("Sort", &R::Sort, "sort"),
                            v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
                            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"));
    }
};

// The same total and list keys as the table list, with templates as the rows.
struct TimedServiceTemplateListResponse {
    int64_t Total = 0;
    std::vector<TimedServiceTemplateResponse> List;

    static constexpr auto Schema() {
        using R = TimedServiceTemplateListResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceTemplateListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

}  // namespace tellam::service
