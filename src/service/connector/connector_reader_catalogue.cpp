// The catalogue and the timed services of the connector: the consume items,
// the recharge packs, the tables with their occupancy and the timed services
// priced at the moment of the call.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "infra/connector/args.h"
#include "model/dates.h"
#include "service/catalogue/consume_item_service.h"
#include "service/connector/connector_reader.h"
#include "service/recharge/recharge_pack_service.h"
#include "service/timed/timed_service_service.h"
#include "service/timed/timed_service_table_service.h"

namespace tellam::service {

namespace connector = infra::connector;

namespace {

// A half-open span: from is included and until is not. An absent side leaves the range open in
// that direction.
struct TimeBounds {
    std::optional<model::TimePoint> from;   // created at or after
    std::optional<model::TimePoint> until;  // created before
};

// "YYYY-MM-DD" bounds as instants: the start day's local midnight, and the
// midnight after the end day, so that the end day counts whole.
Result<TimeBounds> connectorDateRange(std::string_view start, std::string_view end) {
    // For 2024-06-12 as both start and end this gives midnight on the 12th up to midnight on the
    // 13th. Text that does not parse ends the function with the error, under the label of the date
    // concerned.
    TimeBounds b;
    b.from = TL_TRY(connector::ParseDate(start, connector::kStartDateLabel));
    const auto last = TL_TRY(connector::ParseDate(end, connector::kEndDateLabel));
    // Stays unset when no end date was given, so there is no upper limit. The added day matches
    // the exclusive comparison on until.
    if (last) b.until = TL_TRY(model::AddCalendarDays(*last, 1));
    return b;
}

// Takes the service by rvalue and moves its strings out, so the caller must not read them
// afterwards. Statuses and the billing rule leave the model types here and become plain text.
connector::TimedServiceOutput toConnectorTimedService(TimedServiceResponse&& s) {
    connector::TimedServiceOutput o;
    o.ID = s.ID;
    o.ServiceName = std::move(s.ServiceName);
    o.MemberID = s.MemberID;
    o.MemberNickname = std::move(s.MemberName);
    o.MemberPhone = std::move(s.MemberPhone);
    o.TableID = s.TableID;
    o.TableName = std::move(s.TableName);
    o.Status = s.Status.str();
    o.SettleStatus = s.SettleStatus.str();
    o.StartedAt = s.StartedAt;
    o.ActiveStartedAt = s.ActiveStartedAt;
    o.EndedAt = s.EndedAt;
    o.EffectiveSeconds = s.EffectiveSeconds;
    o.CurrentAmountCents = s.CurrentAmount;
    o.FinalAmountCents = s.FinalAmount;
    o.BillID = s.BillID;
    o.SettleAmountCents = s.SettleAmount;
    o.InitialMinutes = s.InitialMinutes;
    o.InitialFeeCents = s.InitialFee;
    o.UnitMinutes = s.UnitMinutes;
    o.OvertimePriceCents = s.OvertimePrice;
    o.BillingRule = s.BillingRule.str();
    return o;
}

}  // namespace

Result<std::vector<connector::ConsumeItemOutput>> ConnectorReader::ListConsumeItems(const base::Context&,
                                                                                    bool enabledOnly) {
    ConsumeItemListQuery q;
    q.Page = 1;
    q.PageSize = 0;  // the whole catalogue
    // The filter is left unset otherwise, since the full list needs both kinds; assigning
    // enabledOnly directly would ask for disabled items when it is false.
    if (enabledOnly) q.Enabled = true;
    auto list = TL_TRY(s_.consumeItems->List(q));
    std::vector<connector::ConsumeItemOutput> out;
    out.reserve(list.List.size());
    for (auto& i : list.List) {
        // Filled by position, so the order must match the fields of the output struct. The two
        // prices are adjacent amounts, and swapping them would still compile.
        out.push_back({i.ID, std::move(i.Name), i.NormalPrice, i.MemberPrice, i.Enabled, i.Sort, std::move(i.Remark)});
    }
    return out;
}

Result<std::vector<connector::RechargePackOutput>> ConnectorReader::ListRechargePacks(const base::Context&,
                                                                                      bool enabledOnly) {
    RechargePackListQuery q;
    q.Page = 1;
    q.PageSize = 0;  // every live pack
    auto list = TL_TRY(s_.rechargePacks->List(q));
    std::vector<connector::RechargePackOutput> out;
    out.reserve(list.List.size());
    for (auto& p : list.List) {
        // Filtered here after the read, which works because the query above fetches every pack.
        // With a real page size this would return short pages.
        if (enabledOnly && !p.Enabled) continue;
        out.push_back({p.ID, std::move(p.Name), p.RechargeAmt, p.GiftAmt, p.Enabled, p.Sort, std::move(p.Remark)});
    }
    return out;
}

Result<connector::TimedServiceTablePage> ConnectorReader::ListTimedServiceTables(
    const base::Context&, const connector::TimedServiceTableQuery& q) {
    // A page size of zero or less asks for all tables at once; a positive one selects a page as
    // usual.
    const connector::Paging paging = connector::NormalizeWholeOrPage(q.Page, q.PageSize);
    TimedNamedListRequest lq;
    lq.Page = paging.page;
    lq.PageSize = paging.pageSize;
    lq.Keyword = q.Keyword;
    auto list = TL_TRY(s_.timedTables->List(lq));
    connector::TimedServiceTablePage page;
    // Counts all matching tables, which can be more than the page holds: three tables read one at
    // a time still report 3.
    page.Total = list.Total;
    page.Items.reserve(list.List.size());
    for (auto& t : list.List) {
        page.Items.push_back({t.ID, std::move(t.Name), t.Sort, std::move(t.Remark), t.InUse, t.CurrentServiceID});
    }
    return page;
}

Result<connector::TimedServicePage> ConnectorReader::ListTimedServices(const base::Context&,
                                                                       const connector::TimedServiceListQuery& q) {
    // Zero means no member filter. Any other id must belong to a live member, so a deleted one
    // gives an error rather than an empty page. The check precedes the date parsing, so its error
    // wins when both are wrong.
    if (q.MemberID != 0) TL_CHECK(EnsureMember(q.MemberID));
    const TimeBounds bounds = TL_TRY(connectorDateRange(q.StartDate, q.EndDate));
    const connector::Paging paging = connector::NormalizePaging(q.Page, q.PageSize);
    TimedServiceListQuery lq;
    lq.Page = paging.page;
    lq.PageSize = paging.pageSize;
    lq.MemberID = q.MemberID;
    lq.TableID = q.TableID;
    lq.Status = model::TimedServiceStatus(q.Status);
    lq.SettleStatus = model::TimedSettleStatus(q.SettleStatus);
    lq.Keyword = q.Keyword;
    // These carry the converted instants, not the texts of the query, so the end day is already
    // covered in full.
    lq.StartAt = bounds.from;
    lq.EndAt = bounds.until;
    // One instant for the whole page, so that its amounts compare.
    auto list = TL_TRY(s_.timedServices->List(lq, clock_.Now(), Unpriceable::Fail));
    // Reached only if every service of the page could be priced: with Unpriceable::Fail a single
    // one that cannot be priced fails the call instead of being left out.
    connector::TimedServicePage page;
    page.Total = list.Total;
    page.Items.reserve(list.List.size());
    for (auto& s : list.List) page.Items.push_back(toConnectorTimedService(std::move(s)));
    return page;
}

}  // namespace tellam::service
