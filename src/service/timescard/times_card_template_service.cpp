/*
 * Saves flow from request to buildTemplate, which checks and trims the input and copies item names
 * from the catalogue, and then to the template repository. Reads flow back through
 * attachItemStatuses, which sets the stored items beside the catalogue's current rows and works
 * out Valid afresh on each call. Calls that take one id go through Find first, so an id that is
 * not there gives ErrTimesCardTemplateNotFound before any write. TL_TRY and TL_CHECK leave a
 * method at the first error, so the order of the lines decides which error the caller sees.
 */
#include "service/timescard/times_card_template_service.h"

#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "platform/sql/errors.h"
#include "service/timescard/times_card_checks.h"

namespace tellam::service {

using model::TimesCardTemplate;
using model::TimesCardTemplateItem;
using ItemStatus = model::TimesCardTemplateItemStatus;

// Writes nothing and leaves the name's uniqueness to the callers, because Update must let a
// template keep its own name.
Result<TimesCardTemplate> TimesCardTemplateService::buildTemplate(const TimesCardTemplateSaveRequest& in) const {
    TimesCardTemplate t;
    t.Name = base::TrimSpace(in.Name);
    if (t.Name.empty()) return Fail(ErrTimesCardTemplateNameRequired);
    TL_CHECK(validateTimesCardConfig(in.Duration, in.CustomDays, in.TotalTimes, in.DailyLimit, in.Amount));
    t.Duration = in.Duration;
    // Days sent with a fixed tier are dropped: kDay7 with 30 days stores 0.
    t.CustomDays = in.Duration == model::TimesCardDuration::kCustom ? in.CustomDays : 0;
    t.TotalTimes = in.TotalTimes;
    t.DailyLimit = in.DailyLimit;
    t.OpenAmount = in.Amount;
    t.DefaultRemark = base::TrimSpace(in.DefaultRemark);
    // Decided on the raw list, before any id is dropped: {} means every item, while {0} is a list
    // that resolves to nothing and fails below instead of widening the card to all items.
    t.AllItems = in.ItemIDs.empty();
    t.Enabled = true;
    t.Sort = in.Sort;
    if (!t.AllItems) {
        const auto snapshots = TL_TRY(resolveItemSnapshots(*items_, in.ItemIDs));
        if (snapshots.empty()) return Fail(ErrTimesCardTemplateInvalid);
        // The name is copied so that an item deleted later can still be shown.
        for (const auto& s : snapshots) {
            TimesCardTemplateItem item;
            item.ConsumeItemID = s.ConsumeItemID;
            item.ItemName = s.ItemName;
            t.Items.push_back(std::move(item));
        }
    }
    return t;
}

// Expects the trimmed name, since that is the form stored.
Status TimesCardTemplateService::ensureNameAvailable(const std::string& name) const {
    if (TL_TRY(templates_->FindByName(name))) return Fail(ErrTimesCardTemplateNameTaken);
    return Ok();
}

// Gives one response per template in the order received, which GetByID relies on.
Result<std::vector<TimesCardTemplateResponse>> TimesCardTemplateService::attachItemStatuses(
    std::vector<TimesCardTemplate> templates) const {
    std::vector<uint64_t> ids;
    std::unordered_set<uint64_t> seen;
    for (const auto& t : templates) {
        for (const auto& i : t.Items) {
            // insert reports true only for a new id, so items {1, 2} and {3, 2} ask for 1, 2, 3.
            if (seen.insert(i.ConsumeItemID).second) ids.push_back(i.ConsumeItemID);
        }
    }
    std::unordered_map<uint64_t, model::ConsumeItem> catalogue;
    for (auto& item : TL_TRY(items_->FindByIDs(ids))) {
        const uint64_t id = item.ID;
        catalogue.emplace(id, std::move(item));
    }

    std::vector<TimesCardTemplateResponse> out;
    out.reserve(templates.size());
    for (const auto& t : templates) {
        TimesCardTemplateResponse v{.ID = t.ID,
                                    .CreatedAt = t.CreatedAt,
                                    .UpdatedAt = t.UpdatedAt,
                                    .Name = t.Name,
                                    .Duration = t.Duration,
                                    .CustomDays = t.CustomDays,
                                    .TotalTimes = t.TotalTimes,
                                    .DailyLimit = t.DailyLimit,
                                    .OpenAmount = t.OpenAmount,
                                    .DefaultRemark = t.DefaultRemark,
                                    .AllItems = t.AllItems,
                                    .Enabled = t.Enabled,
                                    .Sort = t.Sort,
                                    .Valid = false,
                                    .Items = {}};
        if (t.AllItems) {
            v.Valid = true;
        } else {
            // A template that is neither all-items nor has any item cannot be valid.
            v.Valid = !t.Items.empty();
            for (const auto& i : t.Items) {
                // Starts as missing under the stored name; a catalogue row replaces both.
                TimesCardTemplateItemResponse iv{i.ConsumeItemID, i.ItemName, ItemStatus(ItemStatus::kMissing)};
                if (auto it = catalogue.find(i.ConsumeItemID); it != catalogue.end()) {
                    iv.ItemName = it->second.Name;
                    iv.Status = ItemStatus(it->second.Enabled ? ItemStatus::kOK : ItemStatus::kDisabled);
                }
                // One item that is off or gone makes the whole template invalid, yet every item
                // stays listed.
                if (iv.Status != ItemStatus::kOK) v.Valid = false;
                v.Items.push_back(std::move(iv));
            }
        }
        out.push_back(std::move(v));
    }
    return out;
}

Result<TimesCardTemplate> TimesCardTemplateService::Find(uint64_t id) const {
    auto found = TL_TRY(templates_->FindByID(id));
    if (!found) return Fail(ErrTimesCardTemplateNotFound);
    return std::move(*found);
}

// Total is the repository's count, not the number of rows on this page.
Result<TimesCardTemplateListResponse> TimesCardTemplateService::List(const TimesCardTemplateListRequest& q) const {
    auto page = TL_TRY(templates_->List(q));
    return TimesCardTemplateListResponse{page.Total, TL_TRY(attachItemStatuses(std::move(page.Rows)))};
}

Result<TimesCardTemplateResponse> TimesCardTemplateService::GetByID(uint64_t id) const {
    std::vector<TimesCardTemplate> one;
    one.push_back(TL_TRY(Find(id)));
    auto views = TL_TRY(attachItemStatuses(std::move(one)));
    return std::move(views.front());
}

Result<TimesCardTemplate> TimesCardTemplateService::Create(const TimesCardTemplateSaveRequest& in) const {
    auto t = TL_TRY(buildTemplate(in));
    // Comes after the settings, so a bad request is refused without a name lookup.
    TL_CHECK(ensureNameAvailable(t.Name));
    TL_CHECK(templates_->CreateWithItems(t));
    return t;
}

Status TimesCardTemplateService::Update(uint64_t id, const TimesCardTemplateSaveRequest& in) const {
    // Read before the request is checked, so a missing id wins over bad input.
    const auto stored = TL_TRY(Find(id));
    const auto t = TL_TRY(buildTemplate(in));
    // An unchanged name is skipped because the lookup would find this very template.
    if (t.Name != stored.Name) TL_CHECK(ensureNameAvailable(t.Name));
    // Carries neither Enabled nor Sort, so the values buildTemplate set for them never reach the
    // stored row.
    const repository::TimesCardTemplateUpdate u{t.Name,       t.Duration,   t.CustomDays,    t.TotalTimes,
                                                t.DailyLimit, t.OpenAmount, t.DefaultRemark, t.AllItems};
    auto st = templates_->UpdateWithItems(id, u, t.Items);
    // Deleted since it was read: the edit wrote nothing.
    if (!st && st.error().Is(platform::sql::ErrRecordNotFound)) return Fail(ErrTimesCardTemplateNotFound);
    return st;
}

Status TimesCardTemplateService::Reorder(const std::vector<uint64_t>& ids) const {
    TL_CHECK(CheckReorderIDs(ids, {ErrTimesCardTemplateIDRequired,
                                   ErrTimesCardTemplateIDRepeated}));
    // Comparing sizes works only because repeats were refused above: {5, 5} would find one row for
    // two ids.
    if (TL_TRY(templates_->FindByIDs(ids)).size() < ids.size()) return Fail(ErrTimesCardTemplateNotFound);
    return templates_->Reorder(ids);
}

Status TimesCardTemplateService::SetEnabled(uint64_t id, bool enabled) const {
    TL_TRY(Find(id));
    return templates_->SetEnabled(id, enabled);
}

Status TimesCardTemplateService::Delete(uint64_t id) const {
    TL_TRY(Find(id));
    TL_TRY(templates_->Delete(id));
    return Ok();
}

std::shared_ptr<TimesCardTemplateService> NewTimesCardTemplateService(
    std::shared_ptr<repository::TimesCardTemplateRepository> templates,
    std::shared_ptr<repository::ConsumeItemRepository> items) {
    return std::make_shared<TimesCardTemplateService>(std::move(templates), std::move(items));
}

}  // namespace tellam::service
