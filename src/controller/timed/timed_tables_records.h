/*
 * Declares the requests of the table and template screens together with the rules the validator
 * applies to them. Shared fields sit in a base struct, and each derived Schema embeds the base's,
 * so a rule changed in the base holds for every request built on it.
 */
#pragma once

// The requests of the bound services "TimedServiceTable" and
// "TimedServiceTemplate" that only they decode, declared once; the list
// filters, the template save and the answers are the services'
// (service/timed/timed_tables_records.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"

namespace tellam::controller {

// The whole new order of the rows a screen shows.
struct TimedNamedReorderRequest {
    // Optional so that a missing list can be told from an empty one: the first fails required, the
    // second min=1. Read it only after validation.
    std::optional<std::vector<uint64_t>> IDs;

    static constexpr auto Schema() {
        using R = TimedNamedReorderRequest;
        namespace v = infra::validator;
        // The rules after dive apply to each ID: {3, 3} fails unique, and {3, 0} fails the inner
        // required because 0 counts as missing.
        return v::Record<R>(
            "TimedNamedReorderRequest",
            v::Field("IDs", &R::IDs, "ids", "required,min=1,unique,dive,required", "排序顺序"));
    }
};

struct TimedServiceTableSaveRequest {
    std::string Name;
    std::string Remark;

    static constexpr auto Schema() {
        using R = TimedServiceTableSaveRequest;
        namespace v = infra::validator;
        // A name of 50 characters passes and one of 51 is refused; an empty remark skips its
        // length rule.
        return v::Record<R>("TimedServiceTableSaveRequest",
                            v::Field("Name", &R::Name, "name", "required,max=50", "桌台名称"),
                            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

struct TimedServiceTableUpdateRequest : TimedServiceTableSaveRequest {
    // Stays 0 when the request names no table, and required then refuses it.
    uint64_t ID = 0;

    static constexpr auto Schema() {
        using R = TimedServiceTableUpdateRequest;
        namespace v = infra::validator;
        // ID is listed before the embedded fields.
        return v::Record<R>("TimedServiceTableUpdateRequest",
                            v::Field("ID", &R::ID, "id", "required,min=1", "桌台"),
                            v::Embed<TimedServiceTableSaveRequest>("TimedServiceTableSaveRequest"));
    }
};

// Adds no field; the type of its own gives the request its own record name.
struct TimedServiceTableReorderRequest : TimedNamedReorderRequest {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<TimedServiceTableReorderRequest>(
            "TimedServiceTableReorderRequest",
            v::Embed<TimedNamedReorderRequest>("TimedNamedReorderRequest"));
    }
};

struct TimedServiceTemplateReorderRequest : TimedNamedReorderRequest {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<TimedServiceTemplateReorderRequest>(
            "TimedServiceTemplateReorderRequest",
            v::Embed<TimedNamedReorderRequest>("TimedNamedReorderRequest"));
    }
};

}  // namespace tellam::controller
