#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/trade.h"
#include "model/trade_commission.h"
#include "model/trade_employee.h"
#include "platform/sql/db.h"

// The commission side of a stored trade: its attribution rows and its
// commission, replaced as a whole when a manager sets or clears them after
// the sale, with every cancel and refund of the trade derived again in the
// same transaction so that reversals never disagree with their source.
namespace tellam::repository {

inline const Error ErrSaveNoTrade = Error::New("缺少原交易");
// Carries the trade id: "交易 12 不支持设置提成".
inline const Error ErrTradeCommissionUnsupported = Error::New("交易不支持设置提成");

class TradeCommissionRepository {
public:
    // `clock` stamps every save and must outlive the repository.
    TradeCommissionRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // The commission of the trade; ErrRecordNotFound when none is set.
    [[nodiscard]] Result<model::TradeCommission> FindByTradeID(uint64_t tradeID) const;

    // Replaces the attribution of `trade` by `employees` and its commission
    // by `commission` (none: the trade keeps no commission row), set by
    // `operatorID`, then derives every live cancel and refund of the trade
    // again from what was just written. One transaction and one time stamp
    // for all of it; rows are deleted and inserted anew, so their ids change.
    //
    // The trade row is locked first and the reversals are listed only then,
    // inside the transaction: a cancel or refund committed while the
    // settings were being edited is found and re-derived, and one still
    // running waits for the lock and reads the new settings itself. A list
    // taken before the lock could miss it and leave it derived from the old
    // commission for good.
    [[nodiscard]] Status Save(const model::Trade* trade,
                              const std::optional<model::TradeCommission>& commission,
                              const std::vector<model::TradeEmployee>& employees, uint64_t operatorID) const;

private:
    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<TradeCommissionRepository> NewTradeCommissionRepository(
    std::shared_ptr<platform::sql::DB> db, const base::Clock& clock);

// Inside an open transaction.

// Deletes every attribution row of `tradeID` and inserts copies of `rows`
// for it in one statement, each with a new id and `at` as its creation and
// update time. No rows: the trade is left without attribution.
[[nodiscard]] Status replaceTradeEmployeesTx(platform::sql::Tx& tx, platform::sql::TimePoint at,
                                             uint64_t tradeID, const std::vector<model::TradeEmployee>& rows);

// Deletes the commission row of `tradeID`, if any.
[[nodiscard]] Status deleteTradeCommissionTx(platform::sql::Tx& tx, uint64_t tradeID);

// The live reversals of `trade`, by id: the cancels and refunds of its bill,
// or the cancels of its recharge; none for any other trade. A plain read.
[[nodiscard]] Result<std::vector<model::Trade>> ListTradeReversals(platform::sql::Executor& db,
                                                                   const model::Trade& trade);

}  // namespace tellam::repository
