#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "infra/connector/hooks.h"
#include "infra/connector/ledger_records.h"

namespace tellam::model {
struct Member;
}

namespace tellam::service {

class MemberService;
class MemberLevelService;
class StoreService;
class BillService;
class RechargeService;
class TradeService;
class PointsService;
class TimesCardService;
class WithdrawalService;
class BusinessSummaryService;
class ConsumeItemService;
class RechargePackService;
class TimesCardTemplateService;
class TimedServiceService;
class TimedServiceTableService;
struct BillResponse;
struct RechargeResponse;
struct TradeResponse;
struct WithdrawalResponse;

// The services the connector's tools read through, in the order the reader
// takes them.
struct ConnectorServices {
    std::shared_ptr<MemberService> members;
    std::shared_ptr<MemberLevelService> levels;
    std::shared_ptr<StoreService> store;
    std::shared_ptr<BillService> bills;
    std::shared_ptr<RechargeService> recharges;
    std::shared_ptr<TradeService> trades;
    std::shared_ptr<PointsService> points;
    std::shared_ptr<TimesCardService> times;
    std::shared_ptr<WithdrawalService> withdrawals;
    std::shared_ptr<BusinessSummaryService> summary;
    std::shared_ptr<ConsumeItemService> consumeItems;
    std::shared_ptr<RechargePackService> rechargePacks;
    std::shared_ptr<TimesCardTemplateService> timesTemplates;
    std::shared_ptr<TimedServiceService> timedServices;
    std::shared_ptr<TimedServiceTableService> timedTables;
};

// The connector's queries, answered through the business services. It only
// reads: no transaction of its own, none of the repositories' write locks,
// no state besides the services, so the endpoint's request threads share
// one reader. Each method's reads are separate statements; a count and its
// page may straddle a write the desktop makes meanwhile.
//
// The queries are declared with their tools, one block per group; each
// group's bodies live in their own connector_reader_<group>.cpp.
class ConnectorReader final : public infra::connector::Reader {
public:
    // `clock` is the program's (it must outlive the reader): it gives "now"
    // to the queries that price or count at the moment of the call.
    explicit ConnectorReader(ConnectorServices s, const base::Clock& clock);

    // The member check the member-scoped tools share: id 0 fails without a
    // read; a member the member service cannot find (never created, or
    // deleted) is the connector's member-not-found; any other failure of the
    // lookup is passed on as it is.
    [[nodiscard]] Status EnsureMember(uint64_t id) const;

    // Members: the member service's lookups, search and statistics, the
    // levels through the level service; contacts in full.
    Result<infra::connector::MemberOutput> GetMember(const base::Context& ctx, uint64_t id) override;
    // The member, its cards, then page 1 of five of each of its ledgers
    // with their totals, one read after another; the first failure is the
    // answer, so there is never a partial overview.
    Result<infra::connector::MemberOverviewOutput> GetMemberOverview(const base::Context& ctx, uint64_t id) override;
    Result<infra::connector::MemberStatsOutput> GetMemberStats(const base::Context& ctx) override;
    Result<std::vector<infra::connector::LevelOutput>> ListMemberLevels(const base::Context& ctx) override;
    Result<infra::connector::PointPage> ListMemberPoints(const base::Context& ctx,
                                                         const infra::connector::RecordQuery& q) override;
    Result<infra::connector::MemberPage> SearchMembers(const base::Context& ctx,
                                                       const infra::connector::MemberQuery& q) override;

    // Business figures (connector_reader_figures.cpp). The store's missing
    // profile row is the connector's store-not-found; a member period
    // summary of a member that is not there (or deleted) its member-not-found.
    [[nodiscard]] Result<infra::connector::BusinessSummaryOutput> GetBusinessSummary(const base::Context& ctx,
                                                                                     Day first,
                                                                                     Day last) override;
    [[nodiscard]] Result<std::vector<infra::connector::ItemSalesRowOutput>> GetItemSalesStats(
        const base::Context& ctx, Day first, Day last, int64_t limit) override;
    [[nodiscard]] Result<infra::connector::MemberPeriodSummaryOutput> GetMemberPeriodSummary(
        const base::Context& ctx, uint64_t memberID, Day first, Day last) override;
    [[nodiscard]] Result<infra::connector::StoreOutput> GetStore(const base::Context& ctx) override;

    // Catalogue and timed services (connector_reader_catalogue.cpp). Every
    // service of one timed-service page is priced at the same instant.
    [[nodiscard]] Result<std::vector<infra::connector::ConsumeItemOutput>> ListConsumeItems(
        const base::Context& ctx, bool enabledOnly) override;
    [[nodiscard]] Result<std::vector<infra::connector::RechargePackOutput>> ListRechargePacks(
        const base::Context& ctx, bool enabledOnly) override;
    [[nodiscard]] Result<infra::connector::TimedServiceTablePage> ListTimedServiceTables(
        const base::Context& ctx, const infra::connector::TimedServiceTableQuery& q) override;
    [[nodiscard]] Result<infra::connector::TimedServicePage> ListTimedServices(
        const base::Context& ctx, const infra::connector::TimedServiceListQuery& q) override;

    // Ledger. The member-scoped lists check their member first; the
    // whole-shop lists only when they are given one.
    Result<infra::connector::BillPage> ListBills(const base::Context& ctx,
                                                 const infra::connector::GlobalRecordQuery& q) override;
    Result<infra::connector::BillPage> ListMemberBills(const base::Context& ctx,
                                                       const infra::connector::RecordQuery& q) override;
    Result<infra::connector::RechargePage> ListMemberRecharges(const base::Context& ctx,
                                                               const infra::connector::RecordQuery& q) override;
    Result<infra::connector::TradePage> ListMemberTrades(const base::Context& ctx,
                                                         const infra::connector::RecordQuery& q) override;
    Result<infra::connector::RechargePage> ListRecharges(const base::Context& ctx,
                                                         const infra::connector::GlobalRecordQuery& q) override;
    Result<infra::connector::TradePage> ListTrades(const base::Context& ctx,
                                                   const infra::connector::GlobalRecordQuery& q) override;
    Result<infra::connector::WithdrawalPage> ListWithdrawals(const base::Context& ctx,
                                                             const infra::connector::GlobalRecordQuery& q) override;

    // Count cards and their templates. Each answer counts its cards' uses in
    // one grouped read and judges them on the card service's today.
    Result<infra::connector::CardTemplatesOutput> ListCardTemplates(const base::Context& ctx,
                                                                    const std::string& kind,
                                                                    bool enabledOnly) override;
    Result<infra::connector::CardReminderPage> ListExpiringCards(
        const base::Context& ctx, const infra::connector::ExpiringCardsQuery& q) override;
    Result<infra::connector::CardReminderPage> ListLowRemainingTimesCards(
        const base::Context& ctx, const infra::connector::LowRemainingCardsQuery& q) override;
    Result<infra::connector::MemberCardsOutput> ListMemberCards(const base::Context& ctx,
                                                                uint64_t memberID) override;

private:
    // The member EnsureMember lets through, or its failure.
    [[nodiscard]] Result<model::Member> liveMember(uint64_t id) const;
    // Ledger: one page of the list service, the member already checked.
    Result<infra::connector::BillPage> billPage(const infra::connector::GlobalRecordQuery& q) const;
    Result<infra::connector::RechargePage> rechargePage(const infra::connector::GlobalRecordQuery& q) const;
    Result<infra::connector::TradePage> tradePage(const infra::connector::GlobalRecordQuery& q) const;

    ConnectorServices s_;
    const base::Clock& clock_;
};

// Ledger: the list services' rows as the tools answer them (also the recent
// rows of the member overview). Each keeps the order of its input; nothing
// here reads the database.
infra::connector::BillOutput ToConnectorBill(const BillResponse& b);
std::vector<infra::connector::BillOutput> ToConnectorBills(const std::vector<BillResponse>& bills);
infra::connector::RechargeOutput ToConnectorRecharge(const RechargeResponse& r);
std::vector<infra::connector::RechargeOutput> ToConnectorRecharges(const std::vector<RechargeResponse>& recharges);
std::vector<infra::connector::TradeOutput> ToConnectorTrades(const std::vector<TradeResponse>& trades);
std::vector<infra::connector::WithdrawalOutput> ToConnectorWithdrawals(
    const std::vector<WithdrawalResponse>& withdrawals);

std::shared_ptr<ConnectorReader> NewConnectorReader(ConnectorServices s, const base::Clock& clock);

}  // namespace tellam::service
