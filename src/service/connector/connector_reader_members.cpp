/*
 * Answers the connector's member questions by building a request for the service that holds the
 * data, then reshaping the response into the connector's own output records. TL_TRY unwraps each
 * service result, so the first failing call ends the method with that error and no partial answer
 * goes out. The helpers in the unnamed namespace take their rows by value and move the strings on
 * into the outputs. The overview is put together from the reader's other queries, while the level
 * list joins the levels with the member statistics. Paging from outside passes through
 * NormalizePaging before it reaches a service.
 */
#include <map>
#include <utility>

#include "infra/connector/args.h"
#include "service/bill/bill_service.h"
#include "service/connector/connector_reader.h"
#include "service/member/member_level_service.h"
#include "service/member/member_service.h"
#include "service/points/points_service.h"
#include "service/recharge/recharge_service.h"
#include "service/trade/trade_service.h"

namespace tellam::service {

namespace connector = infra::connector;

namespace {

// The member as the connector shows it. Contacts stay in full: the
// connector answers only while a manager is logged in on the desktop. The
// level carries no statistics here; they belong to the level list.
connector::MemberOutput ToConnectorMember(MemberInfoResponse m) {
    // Fields left out of a designated initialiser keep their defaults, which is how the level's
    // member count and balance come out as 0. Amounts go over unscaled: a Balance of 5000 becomes
    // BalanceCents 5000.
    return {
        .ID = m.ID,
        .Nickname = std::move(m.Nickname),
        .Phone = std::move(m.Phone),
        .WechatID = std::move(m.WechatID),
        .Gender = m.Gender.str(),
        .Birthday = std::move(m.Birthday),
        .LevelID = m.LevelID,
        .Level = {.ID = m.Level.ID,
                  .Name = std::move(m.Level.Name),
                  .DiscountBasisPoints = m.Level.Discount,
                  .Desc = std::move(m.Level.Desc)},
        .Remark = std::move(m.Remark),
        .BalanceCents = m.Balance,
        .TotalRechargeCents = m.TotalRecharge,
        .TotalGiftCents = m.TotalGift,
        .Points = m.Points,
        .LastRechargeAt = m.LastRechargeAt,
        .LastConsumeAt = m.LastConsumeAt,
        .CreatedAt = m.CreatedAt,
    };
}

// RechargeID is handed on as it is, so a record without a recharge stays without one.
connector::PointRecordOutput ToConnectorPoint(PointRecordResponse r) {
    return {
        .ID = r.ID,
        .CreatedAt = r.CreatedAt,
        .Type = r.Type.str(),
        .Delta = r.Delta,
        .PointsPre = r.PointsPre,
        .PointsPost = r.PointsPost,
        .Rule = std::move(r.Rule),
        .BaseAmountCents = r.BaseAmount,
        .Reason = std::move(r.Reason),
        .RechargeID = r.RechargeID,
    };
}

// Uses up the rows, so callers must pass their list with std::move and not read it afterwards. The
// order is kept, and an empty list gives an empty vector.
std::vector<connector::PointRecordOutput> ToConnectorPoints(std::vector<PointRecordResponse> rows) {
    std::vector<connector::PointRecordOutput> out;
    out.reserve(rows.size());
    for (PointRecordResponse& r : rows) out.push_back(ToConnectorPoint(std::move(r)));
    return out;
}

}  // namespace

// Translates the one expected failure and passes every other error on unchanged, so a failed
// database read is not mistaken for a missing member.
Result<connector::MemberOutput> ConnectorReader::GetMember(const base::Context&, uint64_t id) {
    auto m = s_.members->GetByID(id);
    if (!m) {
        // Two different errors share this name: the unqualified one comes from the services, the
        // qualified one is what connector callers test for.
        if (m.error().Is(ErrMemberNotFound)) return Fail(connector::ErrMemberNotFound);
        return Fail(std::move(m).error());
    }
    return ToConnectorMember(MemberInfoResponse::Of(*m));
}

// The member is looked up first, so an unknown id ends in the connector's not-found error before
// any ledger is read. Counts take each service's Total, not the number of rows returned: with a
// Total of 12 bills, Counts.Bills is 12 while the request asks for five rows.
Result<connector::MemberOverviewOutput> ConnectorReader::GetMemberOverview(const base::Context& ctx,
                                                                           uint64_t id) {
    // The overview's recent rows: the first page of this many of each ledger.
    constexpr int64_t kRecent = 5;
    connector::MemberOverviewOutput out;
    out.Member = TL_TRY(GetMember(ctx, id));
    out.TimesCards = TL_TRY(ListMemberCards(ctx, id)).TimesCards;

    BillListRequest bills;
    bills.Page = 1;
    bills.PageSize = kRecent;
    bills.MemberID = id;
    const BillListResponse billPage = TL_TRY(s_.bills->List(bills));
    out.Counts.Bills = billPage.Total;
    out.RecentBills = ToConnectorBills(billPage.List);

    RechargeListQuery recharges;
    recharges.Page = 1;
    recharges.PageSize = kRecent;
    recharges.MemberID = id;
    const RechargeListResponse rechargePage = TL_TRY(s_.recharges->List(recharges));
    out.Counts.Recharges = rechargePage.Total;
    out.RecentRecharges = ToConnectorRecharges(rechargePage.List);

    // Withdrawals are trades as well, so they count and show here.
    TradeListRequest trades;
    trades.Page = 1;
    trades.PageSize = kRecent;
    trades.MemberID = id;
    const TradeListResponse tradePage = TL_TRY(s_.trades->List(trades));
    out.Counts.Trades = tradePage.Total;
    out.RecentTrades = ToConnectorTrades(tradePage.List);

    PointListQuery points;
    points.Page = 1;
    points.PageSize = kRecent;
    points.MemberID = id;
    // Not const, unlike the pages above, because its rows are moved out below.
    PointListResponse pointPage = TL_TRY(s_.points->List(points));
    out.Counts.Points = pointPage.Total;
    out.RecentPoints = ToConnectorPoints(std::move(pointPage.List));
    return out;
}

Result<connector::MemberStatsOutput> ConnectorReader::GetMemberStats(const base::Context&) {
    MemberStats s = TL_TRY(s_.members->Stats());
    // The values are matched to fields by position, so their order must follow the declaration of
    // MemberStatsOutput. The last braces are ByLevel, filled below.
    connector::MemberStatsOutput out{s.Total,        s.NewToday, s.NewLast30Days, s.ActiveLast30Days,
                                     s.TotalBalance, {}};
    out.ByLevel.reserve(s.ByLevel.size());
    // The row for members without a level, id 0, is passed on here like the others, whereas
    // ListMemberLevels drops it.
    for (MemberStatLevel& l : s.ByLevel) {
        out.ByLevel.push_back({l.LevelID, std::move(l.Name), l.DiscountBasisPoints, l.Count, l.Balance});
    }
    return out;
}

// The level list decides which rows appear and in what order; the statistics only add figures to
// them.
Result<std::vector<connector::LevelOutput>> ConnectorReader::ListMemberLevels(const base::Context&) {
    auto levels = TL_TRY(s_.levels->List());
    const MemberStats stats = TL_TRY(s_.members->Stats());
    // The map points into stats.ByLevel, so stats must stay alive and unchanged until the loop
    // below is done.
    std::map<uint64_t, const MemberStatLevel*> byID;
    for (const MemberStatLevel& l : stats.ByLevel) byID[l.LevelID] = &l;
    std::vector<connector::LevelOutput> out;
    out.reserve(levels.size());
    for (MemberLevelResponse& l : levels) {
        // Count and balance start at 0, so a level that the statistics do not mention is still
        // listed, with zero figures. The name has left l after this line, and the lookup uses row.
        connector::LevelOutput row{l.ID, std::move(l.Name), l.Discount, std::move(l.Desc), 0, 0};
        // The unassigned row of the statistics has id 0, which no level has.
        if (auto it = byID.find(row.ID); it != byID.end()) {
            row.MemberCount = it->second->Count;
            row.BalanceCents = it->second->Balance;
        }
        out.push_back(std::move(row));
    }
    return out;
}

Result<connector::PointPage> ConnectorReader::ListMemberPoints(const base::Context&,
                                                               const connector::RecordQuery& q) {
    // Checked before the query so that an unknown member gives a not-found error, while a known
    // member without points gives an empty page with total 0.
    TL_CHECK(EnsureMember(q.MemberID));
    const connector::Paging p = connector::NormalizePaging(q.Page, q.PageSize);
    PointListQuery pq;
    pq.Page = p.page;
    pq.PageSize = p.pageSize;
    pq.MemberID = q.MemberID;
    // Type and dates go to the points service as given; only the paging is adjusted here.
    pq.Type = model::PointType(q.Type);
    pq.StartDate = q.StartDate;
    pq.EndDate = q.EndDate;
    PointListResponse found = TL_TRY(s_.points->List(pq));
    return connector::PointPage{found.Total, ToConnectorPoints(std::move(found.List))};
}

Result<connector::MemberPage> ConnectorReader::SearchMembers(const base::Context&,
                                                             const connector::MemberQuery& q) {
    // The search's own record, with the paging applied again for a caller
    // that did not.
    MemberListQuery paged = q;
    // Brings the paging into range: page -1 with size 500 becomes page 1 with size 50.
    const connector::Paging p = connector::NormalizePaging(q.Page, q.PageSize);
    paged.Page = p.page;
    paged.PageSize = p.pageSize;
    MemberListResponse found = TL_TRY(s_.members->List(paged));
    // Reports the paging that was really used, not the one asked for, so a caller can tell when
    // its size was cut.
    connector::MemberPage page{found.Total, p.page, p.pageSize, {}};
    page.Items.reserve(found.List.size());
    for (MemberInfoResponse& m : found.List) page.Items.push_back(ToConnectorMember(std::move(m)));
    return page;
}

}  // namespace tellam::service
