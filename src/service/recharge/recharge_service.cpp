#include "service/recharge/recharge_service.h"

#include "infra/config/settings.h"
#include "model/trade.h"
#include "platform/sql/errors.h"

namespace tellam::service {

namespace {

// The two amounts a recharge puts on the balance.
struct Amounts {
    int64_t recharge = 0;
    int64_t gift = 0;
};

// A custom recharge's amounts within their bounds. The phone API reaches
// here without the request rules of the desktop, so the bounds are kept
// here: a huge amount would overflow the balance, a negative gift would
// take stored value away under the name of a gift.
Result<Amounts> CustomAmounts(int64_t recharge, int64_t gift) {
    if (recharge <= 0) return Fail(ErrRechargeAmountRequired);
    if (recharge > kRechargeAmountMax) return Fail(ErrRechargeAmountTooLarge);
    if (gift < 0) return Fail(ErrRechargeGiftNegative);
    if (gift > kRechargeAmountMax) return Fail(ErrRechargeGiftTooLarge);
    return Amounts{recharge, gift};
}

// The awards of the point rules for this recharge, as the ledger writes them.
std::vector<repository::PointAwardInput> PointAwards(const pointrule::Registry* registry, const model::Member& m,
                                                     const Amounts& amounts, model::TimePoint now) {
    pointrule::Context ctx;
    ctx.MemberID = m.ID;
    ctx.MemberLevelID = m.LevelID;
    ctx.RechargeAmt = amounts.recharge;
    ctx.GiftAmt = amounts.gift;
    ctx.OccurredAt = now;
    std::vector<repository::PointAwardInput> out;
    for (const auto& a : pointrule::Calculate(registry, std::string(pointrule::kEventRecharge), ctx)) {
        out.push_back({a.Rule, a.Points, a.BaseAmount});
    }
    return out;
}

}  // namespace

RechargeService::RechargeService(Deps deps, const base::Clock& clock) : d_(std::move(deps)), clock_(clock) {
    if (!d_.log) d_.log = infra::logger::NewDiscard();
}

Result<RechargeCreateResult> RechargeService::Create(const RechargeCreateRequest& req, uint64_t operatorID) const {
    const auto member = TL_TRY(d_.members->FindByID(req.MemberID));
    if (!member) return Fail(repository::ErrMemberNotFound);

    Amounts amounts;
    if (req.PackID != 0) {
        // The pack's amounts as they stand now, whatever the request says.
        const auto pack = TL_TRY(d_.packs->FindByID(req.PackID));
        if (!pack) return Fail(ErrRechargePackNotFound);
        if (!pack->Enabled) return Fail(ErrRechargePackDisabled);
        amounts = {pack->RechargeAmt, pack->GiftAmt};
    } else {
        amounts = TL_TRY(CustomAmounts(req.RechargeAmt, req.GiftAmt));
    }

    auto points = PointAwards(d_.points.get(), *member, amounts, clock_.Now());
    int64_t awarded = 0;
    for (const auto& p : points) awarded += p.Points;

    auto gifts = TL_TRY(d_.gifts->resolveRechargeGifts(member->ID, req.GiftItems));

    model::PayChannel channel = req.PayChannel.Normalize();
    if (!channel.Valid()) return Fail(model::ErrPayChannelInvalid);
    // Only money that came in has a channel.
    if (amounts.recharge == 0) channel = model::PayChannel(model::PayChannel::kCash);

    model::Trade draft;
    draft.Type = model::TradeAction(model::TradeAction::kRecharge);
    draft.CashDelta = amounts.recharge;
    auto staff = TL_TRY(PlanSaleStaff(*d_.employees, req.EmployeeIDs, req.Commission, draft));

    repository::RechargeCreateTx tx;
    tx.MemberID = member->ID;
    tx.PackID = req.PackID;
    tx.RechargeAmt = amounts.recharge;
    tx.GiftAmt = amounts.gift;
    tx.PayChannel = channel;
    tx.Remark = req.Remark;
    tx.AdminID = operatorID;
    tx.Employees = std::move(staff.Employees);
    tx.Commission = std::move(staff.Commission);
    tx.Points = std::move(points);
    tx.Gifts = std::move(gifts);
    const bool granted = !tx.Gifts.empty();

    auto record = d_.recharges->CreateWithBalance(tx);
    if (!record) {
        // The only row the transaction looks up is the member's: it was
        // deleted since the check above.
        if (record.error().Is(platform::sql::ErrRecordNotFound)) return Fail(repository::ErrMemberNotFound);
        return Fail(record.error());
    }

    RechargeCreateResult out;
    out.Record = std::move(*record);
    out.MemberNickname = member->Nickname;
    out.MemberPhone = member->Phone;
    if (granted) {
        // The recharge stands; a failed read only leaves the grants unshown.
        if (auto list = d_.gifts->ListByRechargeID(out.Record.ID)) out.GiftItems = std::move(*list);
    }
    out.Answer.ID = out.Record.ID;
    out.Answer.PointsAwarded = awarded;
    out.Answer.GiftItems = GiftGrantResponses(out.GiftItems);
    return out;
}

Result<model::Recharge> RechargeService::GetByID(uint64_t id) const {
    auto found = TL_TRY(d_.recharges->FindByID(id));
    if (!found) return Fail(ErrRechargeNotFound);
    return std::move(*found);
}

Status RechargeService::Cancel(const RechargeCancelRequest& req, uint64_t operatorID) const {
    const model::Recharge r = TL_TRY(GetByID(req.ID));
    if (r.Status != model::RechargeStatus::kNormal) return Fail(ErrRechargeAlreadyCanceled);
    // Read at every call, so a changed setting holds for the next cancel. A
    // recharge exactly as old as the window may still be cancelled.
    if (clock_.Now() - r.CreatedAt > infra::config::AftersaleCancelWindow(*d_.config)) {
        return Fail(ErrRechargeCancelWindowPassed);
    }
    auto cancelled = d_.recharges->CancelWithBalance({req.ID, req.Remark, operatorID});
    if (!cancelled) return Fail(cancelled.error());
    // Another cancel got to the recharge between the read above and the
    // transaction's lock on it.
    if (!*cancelled) return Fail(ErrRechargeAlreadyCanceled);
    return Ok();
}

std::shared_ptr<RechargeService> NewRechargeService(RechargeService::Deps deps, const base::Clock& clock) {
    return std::make_shared<RechargeService>(std::move(deps), clock);
}

}  // namespace tellam::service
