/*
 * Declares the request records together with the rules the validator reads from them. Each Schema
 * ties a member to its wire name, its rule string and the label used in error texts, so a renamed
 * wire name or label changes what pages send or users read. The using lines at the end let
 * controllers name the service's records without the service namespace.
 */
#pragma once

// The requests of the bound services "ConsumeItem" and "ConsumeItemPicker"
// that only the controllers decode; the rest, and the answers, are the
// catalogue service's (service/catalogue/consume_item_records.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "service/catalogue/consume_item_records.h"

namespace tellam::controller {

// The item's id, then the fields of a new item.
struct ConsumeItemUpdateRequest : service::ConsumeItemCreateRequest {
    uint64_t ID = 0;

    static constexpr auto Schema() {
        using R = ConsumeItemUpdateRequest;
        namespace v = infra::validator;
        // Embed adds the inherited fields with the rules they already have, so a rule changed for
        // new items applies to updates too.
        return v::Record<R>("ConsumeItemUpdateRequest", v::Field("ID", &R::ID, "id", "required", "消费项目"),
                            v::Embed<service::ConsumeItemCreateRequest>("ConsumeItemCreateRequest"));
    }
};

struct ConsumeItemReorderRequest {
    // Optional, so that a list never sent can be told apart from one sent empty.
    std::optional<std::vector<uint64_t>> IDs;

    static constexpr auto Schema() {
        using R = ConsumeItemReorderRequest;
        namespace v = infra::validator;
        // The rules before dive judge the list as a whole, at least one id and none twice; those
        // after it judge each id.
        return v::Record<R>("ConsumeItemReorderRequest",
                            v::Field("IDs", &R::IDs, "ids", "required,min=1,unique,dive,required", "排序顺序"));
    }
};

struct ConsumeItemSetEnabledRequest {
    uint64_t ID = 0;
    bool Enabled = false;

    static constexpr auto Schema() {
        using R = ConsumeItemSetEnabledRequest;
        namespace v = infra::validator;
        // Enabled has no rule, so false is accepted just like true.
        return v::Record<R>("ConsumeItemSetEnabledRequest", v::Field("ID", &R::ID, "id", "required", "消费项目"),
                            v::Field("Enabled", &R::Enabled, "enabled", "", "是否启用"));
    }
};

struct ConsumeItemPickerOpenRequest {
    std::string RequestID;
    std::string Opener;
    uint64_t MemberID = 0;  // 0: no member
    std::vector<uint64_t> ItemIDs;

    static constexpr auto Schema() {
        using R = ConsumeItemPickerOpenRequest;
        namespace v = infra::validator;
        // A hyphen fails alphanum, so abc-1 is refused as a request id, while the opener is
        // limited in length alone. ItemIDs has no rule before dive: an empty list passes, and so
        // does a repeated id, which the route later sends once.
        return v::Record<R>(
            "ConsumeItemPickerOpenRequest",
            v::Field("RequestID", &R::RequestID, "requestId", "required,max=64,alphanum", "选择请求标识"),
            v::Field("Opener", &R::Opener, "opener", "required,max=64", "调用方窗口"),
            v::Field("MemberID", &R::MemberID, "memberId", "", "会员"),
            v::Field("ItemIDs", &R::ItemIDs, "itemIds", "dive,min=1", "已选项目"));
    }
};

using service::ConsumeItemCreateRequest;
using service::ConsumeItemListRequest;
using service::ConsumeItemListResponse;
using service::ConsumeItemResponse;

}  // namespace tellam::controller
