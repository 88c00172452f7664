/*
 * Answers which gift grants a member can spend, and turns the gift lines of a recharge into inputs
 * for new grants. The read methods guard the id, and where needed the switch, before they ask the
 * grant repository. resolveRechargeGifts first checks and merges the lines in memory and only then
 * looks the items up in one call, so malformed lines fail without an item query.
 */
#include "service/gift/gift_grant_service.h"

#include <map>
#include <string>
#include <unordered_map>

#include "infra/config/keys.h"
#include "model/dates.h"

namespace tellam::service {

bool GiftGrantService::Enabled() const {
    // A missing configuration counts as switched off.
    return config_ && config_->Get(infra::config::keys::PosGiftItemEnabled);
}

Result<std::vector<model::GiftGrant>> GiftGrantService::AvailableForMember(uint64_t memberID) const {
    if (memberID == 0 || !Enabled()) return std::vector<model::GiftGrant>();
    return grants_->ListByMember(memberID, true);
}

Result<GiftAvailableResponse> GiftGrantService::Available(uint64_t memberID) const {
    const auto grants = TL_TRY(AvailableForMember(memberID));
    GiftAvailableResponse out;
    out.Items.reserve(grants.size());
    for (const auto& g : grants) out.Items.push_back(GiftGrantResponse::Of(g));
    return out;
}

Result<std::vector<model::GiftGrant>> GiftGrantService::ListByRechargeID(uint64_t rechargeID) const {
    if (rechargeID == 0) return std::vector<model::GiftGrant>();
    return grants_->ListByRechargeID(rechargeID);
}

Result<std::vector<repository::GiftGrantCreateInput>> GiftGrantService::resolveRechargeGifts(
    uint64_t memberID, const std::vector<GiftItemInput>& lines) const {
    std::vector<repository::GiftGrantCreateInput> out;
    // Comes before the switch is read, so a recharge without gifts passes with the feature off.
    if (lines.empty()) return out;
    if (!Enabled()) return Fail(ErrGiftFeatureOff);
    if (memberID == 0) return Fail(ErrMemberNotFound);
    if (lines.size() > kGiftLinesMax) return Fail(ErrGiftTooManyLines);
    const model::TimePoint today = model::Today(clock_);

    // Lines with equal keys become one grant; a permanent and a dated line of one item stay apart.
    struct Key {
        uint64_t item = 0;
        std::string expire;  // "YYYY-MM-DD", empty for permanent
        auto operator<=>(const Key&) const = default;
    };
    struct Grant {
        uint64_t item = 0;
        std::optional<model::TimePoint> expire;
        int64_t times = 0;
    };
    std::vector<Grant> grants;  // in the order of their first lines
    std::map<Key, size_t> byKey;
    std::vector<uint64_t> itemOrder;
    std::unordered_map<uint64_t, int64_t> perItem;
    for (const auto& line : lines) {
        if (line.ItemID == 0 || line.Times < 1 || line.Times > kGiftTimesMax) return Fail(ErrGiftTimesRange);
        Key key{line.ItemID, {}};
        std::optional<model::TimePoint> expire;
        if (!line.ExpireDate.empty()) {
            auto day = model::ParseDate(line.ExpireDate);
            if (!day) return Fail(ErrRechargeGiftDateInvalid);
            expire = *day;
            // The comparison is strict, so a grant whose last day is today is accepted.
            if (*expire < today) return Fail(ErrGiftExpireBeforeToday);
            // Built from the parsed day, not from the input text, so one day has one key.
            key.expire = model::FormatDate(*expire);
        }
        // A new key stores the index its grant is about to get; a known key keeps its old index.
        // Lines of item 7 with 3 uses, item 8 with 1 and item 7 with 2, all permanent, get indexes
        // 0, 1, 0 and give two grants of 5 and 1 uses.
        auto [it, fresh] = byKey.try_emplace(key, grants.size());
        if (fresh) grants.push_back({line.ItemID, expire, 0});
        grants[it->second].times += line.Times;
        auto [sum, firstOfItem] = perItem.try_emplace(line.ItemID, 0);
        if (firstOfItem) itemOrder.push_back(line.ItemID);
        sum->second += line.Times;  // at most 50 lines of 999: no overflow
    }
    // The limit spans all expiry dates of an item: 500 permanent and 500 dated uses make 1000 and
    // fail, though each grant alone would pass.
    for (uint64_t item : itemOrder) {
        if (perItem[item] > kGiftTimesMax) return Fail(ErrGiftTimesRange);
    }

    auto found = TL_TRY(items_->FindByIDs(itemOrder));
    std::unordered_map<uint64_t, model::ConsumeItem> items;
    for (auto& i : found) {
        uint64_t id = i.ID;
        items.emplace(id, std::move(i));
    }
    out.reserve(grants.size());
    // Walking the grants instead of the found items keeps the line order and exposes ids the
    // lookup did not return.
    for (const auto& g : grants) {
        auto it = items.find(g.item);
        if (it == items.end()) return Fail(ErrGiftItemNotFound);
        if (!it->second.Enabled) return Fail(ErrGiftItemDisabled);
        out.push_back({it->second.ID, it->second.Name, g.times, g.expire});
    }
    return out;
}

std::shared_ptr<GiftGrantService> NewGiftGrantService(std::shared_ptr<repository::GiftGrantRepository> grants,
                                                      std::shared_ptr<repository::ConsumeItemRepository> items,
                                                      std::shared_ptr<infra::config::Config> config,
                                                      const base::Clock& clock) {
    return std::make_shared<GiftGrantService>(std::move(grants), std::move(items), std::move(config), clock);
}

}  // namespace tellam::service
