#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "infra/connector/cards_records.h"
#include "infra/connector/catalogue_records.h"
#include "infra/connector/figures_records.h"
#include "infra/connector/ledger_records.h"
#include "infra/connector/member_records.h"
#include "infra/connector/window_records.h"

// What the tools reach the rest of the program through: queries, windows and
// the desktop login. The higher layers implement them and install them in
// the Manager; the endpoint only sees these interfaces.
namespace tellam::infra::connector {

// A reader that does not answer a query, or none installed.
inline const Error ErrNoReader = Error::New("AI 连接器数据源尚未就绪");

// The queries of the read tools. The connector reader of the service layer
// implements it; every query takes the call's context first and only reads,
// so calls may run concurrently. The queries come with their tools, one
// block per group of tools. A query a reader does not override answers
// ErrNoReader, so a test's reader implements only what it is about.
class Reader {
public:
    using Day = std::chrono::system_clock::time_point;  // a local midnight

    virtual ~Reader() = default;

    // Members: one member by id (with its level), one member's overview,
    // the statistics of now, the levels in tier order with their
    // statistics, a member's points ledger, and the search.
    virtual Result<MemberOutput> GetMember(const base::Context&, uint64_t) { return Fail(ErrNoReader); }
    virtual Result<MemberOverviewOutput> GetMemberOverview(const base::Context&, uint64_t) {
        return Fail(ErrNoReader);
    }
    virtual Result<MemberStatsOutput> GetMemberStats(const base::Context&) { return Fail(ErrNoReader); }
    virtual Result<std::vector<LevelOutput>> ListMemberLevels(const base::Context&) { return Fail(ErrNoReader); }
    virtual Result<PointPage> ListMemberPoints(const base::Context&, const RecordQuery&) { return Fail(ErrNoReader); }
    virtual Result<MemberPage> SearchMembers(const base::Context&, const MemberQuery&) { return Fail(ErrNoReader); }

    // Business figures: the store profile, and the summaries of the days
    // from `first` to `last`, both included.
    [[nodiscard]] virtual Result<BusinessSummaryOutput> GetBusinessSummary(const base::Context&, Day /*first*/,
                                                                           Day /*last*/) {
        return Fail(ErrNoReader);
    }
    [[nodiscard]] virtual Result<std::vector<ItemSalesRowOutput>> GetItemSalesStats(const base::Context&,
                                                                                    Day /*first*/, Day /*last*/,
                                                                                    int64_t /*limit*/) {
        return Fail(ErrNoReader);
    }
    [[nodiscard]] virtual Result<MemberPeriodSummaryOutput> GetMemberPeriodSummary(const base::Context&,
                                                                                   uint64_t /*memberID*/,
                                                                                   Day /*first*/, Day /*last*/) {
        return Fail(ErrNoReader);
    }
    [[nodiscard]] virtual Result<StoreOutput> GetStore(const base::Context&) { return Fail(ErrNoReader); }

    // Catalogue and timed services.
    [[nodiscard]] virtual Result<std::vector<ConsumeItemOutput>> ListConsumeItems(const base::Context&,
                                                                                  bool /*enabledOnly*/) {
        return Fail(ErrNoReader);
    }
    [[nodiscard]] virtual Result<std::vector<RechargePackOutput>> ListRechargePacks(const base::Context&,
                                                                                    bool /*enabledOnly*/) {
        return Fail(ErrNoReader);
    }
    [[nodiscard]] virtual Result<TimedServiceTablePage> ListTimedServiceTables(const base::Context&,
                                                                               const TimedServiceTableQuery&) {
        return Fail(ErrNoReader);
    }
    [[nodiscard]] virtual Result<TimedServicePage> ListTimedServices(const base::Context&,
                                                                     const TimedServiceListQuery&) {
        return Fail(ErrNoReader);
    }

    // Ledger: bills, recharges, trades and withdrawals, a page at a time.
    [[nodiscard]] virtual Result<BillPage> ListBills(const base::Context&, const GlobalRecordQuery&) {
        return Fail(ErrNoReader);
    }
    [[nodiscard]] virtual Result<BillPage> ListMemberBills(const base::Context&, const RecordQuery&) {
        return Fail(ErrNoReader);
    }
    [[nodiscard]] virtual Result<RechargePage> ListMemberRecharges(const base::Context&, const RecordQuery&) {
        return Fail(ErrNoReader);
    }
    [[nodiscard]] virtual Result<TradePage> ListMemberTrades(const base::Context&, const RecordQuery&) {
        return Fail(ErrNoReader);
    }
    [[nodiscard]] virtual Result<RechargePage> ListRecharges(const base::Context&, const GlobalRecordQuery&) {
        return Fail(ErrNoReader);
    }
    [[nodiscard]] virtual Result<TradePage> ListTrades(const base::Context&, const GlobalRecordQuery&) {
        return Fail(ErrNoReader);
    }
    [[nodiscard]] virtual Result<WithdrawalPage> ListWithdrawals(const base::Context&, const GlobalRecordQuery&) {
        return Fail(ErrNoReader);
    }

    // Count cards and their templates.
    virtual Result<CardTemplatesOutput> ListCardTemplates(const base::Context&, const std::string& /*kind*/,
                                                          bool /*enabledOnly*/) {
        return Fail(ErrNoReader);
    }
    virtual Result<CardReminderPage> ListExpiringCards(const base::Context&, const ExpiringCardsQuery&) {
        return Fail(ErrNoReader);
    }
    virtual Result<CardReminderPage> ListLowRemainingTimesCards(const base::Context&,
                                                                const LowRemainingCardsQuery&) {
        return Fail(ErrNoReader);
    }
    virtual Result<MemberCardsOutput> ListMemberCards(const base::Context&, uint64_t /*memberID*/) {
        return Fail(ErrNoReader);
    }
};

// Opens desktop windows for the window tools; the desktop host's window work
// stays on the desktop's own threads.
class Opener {
public:
    virtual ~Opener() = default;

    // window tools
    // Opens (or brings back) the window the request names and words the
    // outcome for the user; its failure is the user's text already.
    [[nodiscard]] virtual Result<WindowResult> Open(const base::Context& ctx, const WindowRequest& request) = 0;
};

// Whether the account logged in on the desktop may use the connector now:
// nothing, or the refusal in the user's words. Runs before every tool call,
// on the endpoint's request threads.
using AccessChecker = std::function<::tellam::Status()>;

// The reader's failures that a tool passes on as they are; every other
// failure of a read is replaced by the tool's own text.
inline const Error ErrMemberNotFound = Error::New("会员不存在（可能已被删除）");
inline const Error ErrStoreNotFound = Error::New("门店信息不存在，请检查系统初始化是否完成");

}  // namespace tellam::infra::connector
