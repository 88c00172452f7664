/*
 * Applies the naming, ordering and existence rules of recharge packs on top of their repository.
 * Create and Update look a name up first, compute its pinyin keys and write both together; a clash
 * that slips past the look-up comes back from the unique index and is turned into the same error.
 * Calls that take one id load the pack first, so a missing one is reported as not found. The
 * service holds no state besides the repository.
 */
#include "service/recharge/recharge_pack_service.h"

#include "infra/searchkeys/pinyin.h"
#include "platform/sql/errors.h"

namespace tellam::service {

using model::RechargePack;

namespace {

// Two operators saving one new name at once both pass the look-up; the
// unique index stops the second, which reads as the look-up would have.
Status NameClash(Status st) {
    // Other errors pass through unchanged, so a lost connection is not reported as a taken name.
    if (!st && st.error().Is(platform::sql::ErrDuplicateKey)) return Fail(ErrRechargePackNameTaken);
    return st;
}

}  // namespace

Result<RechargePackListResponse> RechargePackService::List(const RechargePackListQuery& q) const {
    auto page = TL_TRY(packs_->List(q));
    return RechargePackListResponse{page.Total, std::move(page.Rows)};
}

Result<RechargePack> RechargePackService::GetByID(uint64_t id) const {
    auto found = TL_TRY(packs_->FindByID(id));
    if (!found) return Fail(ErrRechargePackNotFound);
    return std::move(*found);
}

Status RechargePackService::RequireFreeName(const std::string& name) const {
    // A disabled pack holds its name too: switching it back on must not put
    // two packs of one name in the recharge window.
    if (TL_TRY(packs_->FindByName(name))) return Fail(ErrRechargePackNameTaken);
    return Ok();
}

Status RechargePackService::Create(const RechargePackInput& in) const {
    TL_CHECK(RequireFreeName(in.Name));
    const auto keys = infra::searchkeys::Index(in.Name);
    RechargePack pack;
    pack.Name = in.Name;
    pack.NamePinyin = keys.full;
    pack.NameInitial = keys.initials;
    pack.RechargeAmt = in.RechargeAmt;
    pack.GiftAmt = in.GiftAmt;
    pack.Sort = in.Sort;
    pack.Remark = in.Remark;
    return NameClash(packs_->Create(pack));
}

Status RechargePackService::Update(uint64_t id, const RechargePackInput& in) const {
    const auto stored = TL_TRY(GetByID(id));
    // An unchanged name is skipped because the look-up would find this very pack and refuse the
    // edit.
    if (in.Name != stored.Name) TL_CHECK(RequireFreeName(in.Name));
    const auto keys = infra::searchkeys::Index(in.Name);
    return NameClash(
        packs_->Update(id, {in.Name, keys.full, keys.initials, in.RechargeAmt, in.GiftAmt, in.Sort, in.Remark}));
}

Status RechargePackService::Reorder(const std::vector<uint64_t>& ids) const {
    TL_CHECK(CheckReorderIDs(ids, {ErrRechargePackIDRequired, ErrRechargePackIDRepeated}));
    // Comparing sizes works because repeats were refused above: for three ids of which one is
    // unknown, two packs are found and 2 < 3 fails the call before anything is written.
    if (TL_TRY(packs_->FindByIDs(ids)).size() < ids.size()) return Fail(ErrRechargePackNotFound);
    return packs_->Reorder(ids);
}

Status RechargePackService::SetEnabled(uint64_t id, bool enabled) const {
    // Loaded just for the check; a missing pack ends the call here.
    TL_TRY(GetByID(id));
    return packs_->SetEnabled(id, enabled);
}

Status RechargePackService::Delete(uint64_t id) const {
    TL_TRY(GetByID(id));
    TL_TRY(packs_->Delete(id));
    return Ok();
}

PinyinBackfill RechargePackService::BackfillPinyin() const { return BackfillNamePinyin(*packs_); }

std::shared_ptr<RechargePackService> NewRechargePackService(
    std::shared_ptr<repository::RechargePackRepository> packs) {
    return std::make_shared<RechargePackService>(std::move(packs));
}

}  // namespace tellam::service
