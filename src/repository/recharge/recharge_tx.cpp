// The two money transactions of RechargeRepository: a recharge and its
// cancel.
#include <mutex>

#include "model/member.h"
#include "model/money.h"
#include "model/point_record.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "repository/locks.h"
#include "repository/recharge/recharge_repository.h"

namespace tellam::repository {

using model::Member;
using model::Recharge;
using model::RechargeStatus;
using model::Trade;
using model::TradeAction;
using platform::sql::TimePoint;
using platform::sql::Tx;

namespace {

// The member's stored value after `balanceMove`, `rechargeMove` and
// `giftMove`, each of the three added with a check: an amount that slipped
// past the service's bounds must fail the transaction, not wrap a balance
// into a figure nobody entered.
struct ValueColumns {
    int64_t balance = 0;
    int64_t totalRecharge = 0;
    int64_t totalGift = 0;
};

Result<ValueColumns> MoveValue(const Member& m, int64_t rechargeMove, int64_t giftMove) {
    ValueColumns out;
    out.balance = TL_TRY(model::AddMoney(m.Balance, TL_TRY(model::AddMoney(rechargeMove, giftMove))));
    out.totalRecharge = TL_TRY(model::AddMoney(m.TotalRecharge, rechargeMove));
    out.totalGift = TL_TRY(model::AddMoney(m.TotalGift, giftMove));
    return out;
}

// Writes `value` and the last recharge time onto the member's row.
Status WriteValue(Tx& tx, uint64_t memberID, const ValueColumns& value, std::optional<TimePoint> lastRecharge,
                  TimePoint now) {
    TL_CHECK(model::UpdateColumns<Member>(tx, memberID,
                                          {{"balance", value.balance},
                                           {"total_recharge", value.totalRecharge},
                                           {"total_gift", value.totalGift},
                                           {"last_recharge_at", lastRecharge}},
                                          now));
    return Ok();
}

// A trade of the recharge, filled with what a recharge and its cancel share.
Trade TradeOf(const Recharge& r, std::string_view type, int64_t pre, int64_t post, uint64_t operatorID) {
    Trade t;
    t.Type = TradeAction(type);
    t.MemberID = r.MemberID;
    t.PayChannel = r.PayChannel.Normalize();
    t.PreBalance = pre;
    t.PostBalance = post;
    t.RechargeID = r.ID;
    t.RechargeAmt = r.RechargeAmt;
    t.GiftAmt = r.GiftAmt;
    t.AdminID = operatorID;
    return t;
}

// The member of a recharge being cancelled, locked after the recharge row.
Result<Member> LockRechargeMember(Tx& tx, uint64_t memberID) {
    auto member = model::LockByID<Member>(tx, memberID);
    if (!member && member.error().Is(platform::sql::ErrRecordNotFound)) return Fail(ErrMemberNotFound);
    return member;
}

// The revocation of every point the recharge awarded: one input per award
// row, with its rule and base amount and the opposite points.
Result<std::vector<PointAwardInput>> RevocationsOf(Tx& tx, uint64_t rechargeID) {
    const auto awards = TL_TRY(model::Select<model::PointRecord>(tx, "`recharge_id` = ? AND `type` = ?",
                                                                 {rechargeID, model::PointType::kAward},
                                                                 "ORDER BY `id`"));
    std::vector<PointAwardInput> out;
    out.reserve(awards.size());
    for (const auto& a : awards) out.push_back({a.Rule, -a.Delta, a.BaseAmount});
    return out;
}

// When the member last recharged, once the cancelled recharge no longer
// counts: the creation of the newest recharge still standing, none when
// there is no such recharge.
Result<std::optional<TimePoint>> LastRechargeAfterCancel(Tx& tx, uint64_t memberID) {
    auto rows = TL_TRY(model::Select<Recharge>(tx, "`member_id` = ? AND `status` = ?",
                                               {memberID, RechargeStatus::kNormal},
                                               "ORDER BY `created_at` DESC, `id` DESC LIMIT 1"));
    if (rows.empty()) return std::optional<TimePoint>();
    return std::optional<TimePoint>(rows.front().CreatedAt);
}

}  // namespace

Result<Recharge> RechargeRepository::CreateWithBalance(const RechargeCreateTx& in) const {
    Recharge r;
    TL_CHECK(db_->WithTx([&](Tx& tx) -> Status {
        Member member = TL_TRY(model::LockByID<Member>(tx, in.MemberID));
        const TimePoint now = clock_.Now();
        const ValueColumns after = TL_TRY(MoveValue(member, in.RechargeAmt, in.GiftAmt));
        TL_CHECK(WriteValue(tx, member.ID, after, now, now));

        r.Status = RechargeStatus(RechargeStatus::kNormal);
        r.MemberID = member.ID;
        r.PackID = in.PackID;
        r.RechargeAmt = in.RechargeAmt;
        r.GiftAmt = in.GiftAmt;
        r.PayChannel = in.PayChannel;
        r.PreBalance = member.Balance;
        r.PostBalance = after.balance;
        r.Remark = in.Remark;
        r.AdminID = in.AdminID;
        r.CreatedAt = now;
        TL_CHECK(model::Insert(tx, r, now));

        TL_CHECK(createGiftGrantsTx(tx, now, member.ID, r.ID, in.AdminID, in.Gifts));
        TL_CHECK(applyPointAwards(tx, now, member, model::PointType(model::PointType::kAward), in.Points, r.ID, "",
                                  in.AdminID));

        Trade t = TradeOf(r, TradeAction::kRecharge, r.PreBalance, r.PostBalance, in.AdminID);
        t.BalanceDelta = after.balance - member.Balance;
        t.CashDelta = in.RechargeAmt;
        TL_CHECK(createTrade(tx, now, t));
        TL_CHECK(insertTradeEmployees(tx, now, t.ID, in.Employees));
        return insertTradeCommission(tx, now, t.ID, in.AdminID, in.Commission);
    }));
    return r;
}

Result<bool> RechargeRepository::CancelWithBalance(const RechargeCancelTx& in) const {
    // The grants are voided under the lock a checkout holds while it spends
    // them, so no checkout of this program spends a grant being voided.
    std::lock_guard gifts(GiftGrantMu());
    bool cancelled = false;
    TL_CHECK(db_->WithTx([&](Tx& tx) -> Status {
        const Recharge r = TL_TRY(model::LockByID<Recharge>(tx, in.ID));
        if (r.Status != RechargeStatus::kNormal) return Ok();
        Member member = TL_TRY(LockRechargeMember(tx, r.MemberID));
        const TimePoint now = clock_.Now();
        const ValueColumns after = TL_TRY(MoveValue(member, TL_TRY(model::SubMoney(0, r.RechargeAmt)),
                                                    TL_TRY(model::SubMoney(0, r.GiftAmt))));

        TL_CHECK(tx.Exec("UPDATE `recharges` SET `status` = ?, `cancel_remark` = ?, `cancel_admin_id` = ?, "
                         "`updated_at` = ? WHERE `id` = ?",
                         {RechargeStatus::kCanceled, in.Remark, in.OperatorID, now, r.ID}));
        // Read after the status change, so the cancelled recharge is left out.
        const auto last = TL_TRY(LastRechargeAfterCancel(tx, member.ID));
        TL_CHECK(WriteValue(tx, member.ID, after, last, now));
        TL_CHECK(applyPointAwards(tx, now, member, model::PointType(model::PointType::kAwardRevoke),
                                  TL_TRY(RevocationsOf(tx, r.ID)), r.ID, "", in.OperatorID));
        TL_CHECK(voidGiftGrantsByRechargeTx(tx, now, r.ID, in.OperatorID));

        Trade t = TradeOf(r, TradeAction::kRechargeCancel, member.Balance, after.balance, in.OperatorID);
        t.BalanceDelta = after.balance - member.Balance;
        t.CashDelta = -r.RechargeAmt;
        TL_CHECK(createTrade(tx, now, t));
        TL_CHECK(copyTradeEmployeesFromRecharge(tx, now, t, r.ID, in.OperatorID));
        cancelled = true;
        return Ok();
    }));
    return cancelled;
}

}  // namespace tellam::repository
