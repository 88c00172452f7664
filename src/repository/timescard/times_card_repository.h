#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/enums.h"
#include "model/record_store.h"
#include "model/times_card.h"
#include "model/trade_commission.h"
#include "platform/sql/db.h"
#include "repository/trade/trade_ledger.h"

namespace tellam::repository {

class Conditions;

// The filters of the card lists as a page sends them; a field left empty
// or 0 is no filter.
struct TimesCardFilter {
    int64_t Page = 0;
    int64_t PageSize = 0;  // 0: every row
    uint64_t MemberID = 0;
    model::TimesCardDuration Duration;
    model::TimesCardStatus Status;
};

// `Status` is one of the five card statuses, worked out for `Today` inside
// the query so that totals and paging happen in the database.
struct TimesCardQuery : TimesCardFilter {
    platform::sql::TimePoint Today{};
};

struct TimesCardPage {
    std::vector<model::TimesCard> Rows;
    int64_t Total = 0;
};

// Count cards: the lists, one card, a member's cards, and the opening and
// void transactions. Reads see live cards only unless they say otherwise.
class TimesCardRepository {
public:
    // `clock` stamps every row the transactions write and must outlive the repository.
    TimesCardRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // Newest first, with member, opening account, voiding account and items.
    [[nodiscard]] Result<TimesCardPage> List(const TimesCardQuery& q) const;
    // Started cards expiring within [from, to] with a use left, soonest first, with the member.
    [[nodiscard]] Result<std::vector<model::TimesCard>> ListExpiring(platform::sql::TimePoint from,
                                                                     platform::sql::TimePoint to) const;
    // Started, unexpired cards with 1 to `most` uses left, fewest first, with member and items.
    [[nodiscard]] Result<std::vector<model::TimesCard>> ListLowRemaining(platform::sql::TimePoint today,
                                                                         int64_t most) const;
    // The live card with its relations and items; missing or voided: ErrRecordNotFound.
    [[nodiscard]] Result<model::TimesCard> FindByID(uint64_t id) const;
    // Every live card of the member with its items, dated cards first by expiry, then permanent ones.
    [[nodiscard]] Result<std::vector<model::TimesCard>> ListByMember(uint64_t memberID) const;
    // The opening transaction: the card named after `namePrefix` and its id, its
    // items, its "times_card_open" trade with attribution and commission.
    // Fills the card's id, name and item ids. The member gone: ErrRecordNotFound.
    [[nodiscard]] Status CreateWithItems(model::TimesCard& card, const std::string& namePrefix,
                                         const std::vector<TradeEmployeeInput>& employees,
                                         const std::optional<model::TradeCommission>& commission) const;
    // Rows voided: 0 when the card was already voided or never existed.
    [[nodiscard]] Result<int64_t> Void(uint64_t id, const std::string& remark, uint64_t adminID) const;

private:
    // A page of the cards under `c` (the voided ones too with Scope::WithDeleted),
    // newest first, with member, accounts and items.
    [[nodiscard]] Result<TimesCardPage> ListRows(const Conditions& c, const TimesCardQuery& q,
                                                 model::Scope scope) const;

    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<TimesCardRepository> NewTimesCardRepository(std::shared_ptr<platform::sql::DB> db,
                                                            const base::Clock& clock);

}  // namespace tellam::repository
