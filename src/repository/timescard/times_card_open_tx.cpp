// The two transactions of TimesCardRepository: opening a card and voiding it.
#include "model/member.h"
#include "model/record_store.h"
#include "model/times_card_item.h"
#include "model/times_card_rules.h"
#include "model/trade.h"
#include "platform/sql/errors.h"
#include "repository/timescard/times_card_repository.h"

namespace tellam::repository {

using model::TimesCard;
using platform::sql::TimePoint;
using platform::sql::Tx;

Status TimesCardRepository::CreateWithItems(TimesCard& card, const std::string& namePrefix,
                                            const std::vector<TradeEmployeeInput>& employees,
                                            const std::optional<model::TradeCommission>& commission) const {
    // Work on a copy, so that a rolled-back opening leaves the caller's card
    // without ids that name no row.
    TimesCard draft = card;
    TL_CHECK(db_->WithTx([&](Tx& tx) -> Status {
        const TimePoint now = clock_.Now();
        // Not locked: the balance is only copied onto the trade, never changed.
        auto member = TL_TRY(model::FindByID<model::Member>(tx, draft.MemberID));
        if (!member) return Fail(platform::sql::ErrRecordNotFound);

        draft.ID = 0;
        draft.Name.clear();
        draft.CreatedAt = now;
        TL_CHECK(model::Insert(tx, draft, now));
        // The name carries the card's own id, known only after the insert.
        draft.Name = model::TimesCardName(namePrefix, draft.ID);
        TL_CHECK(model::UpdateColumns<TimesCard>(tx, draft.ID, {{"name", draft.Name}}, now));
        for (auto& item : draft.Items) {
            item.ID = 0;
            item.TimesCardID = draft.ID;
            item.CreatedAt = now;
            TL_CHECK(model::Insert(tx, item, now));
        }

        model::Trade trade;
        trade.Type = model::TradeAction(model::TradeAction::kTimesCardOpen);
        trade.MemberID = draft.MemberID;
        trade.BalanceDelta = 0;
        trade.CashDelta = draft.CashPay;
        trade.PayChannel = draft.PayChannel.Normalize();
        trade.PreBalance = trade.PostBalance = member->Balance;
        trade.TimesCardID = draft.ID;
        trade.CardDesc = model::Describe(draft);
        trade.AdminID = draft.AdminID;
        TL_CHECK(createTrade(tx, now, trade));
        TL_CHECK(insertTradeEmployees(tx, now, trade.ID, employees));
        return insertTradeCommission(tx, now, trade.ID, draft.AdminID, commission);
    }));
    card = std::move(draft);
    return Ok();
}

Result<int64_t> TimesCardRepository::Void(uint64_t id, const std::string& remark, uint64_t adminID) const {
    int64_t voided = 0;
    TL_CHECK(db_->WithTx([&](Tx& tx) -> Status {
        const TimePoint now = clock_.Now();
        TL_CHECK(model::UpdateColumns<TimesCard>(tx, id, {{"void_remark", remark}, {"void_admin_id", adminID}}, now));
        voided = TL_TRY(model::SoftDeleteByID<TimesCard>(tx, id, now));
        return Ok();
    }));
    return voided;
}

}  // namespace tellam::repository
