/*
 * Reads bills as filtered pages, single records, a member's recent ones and counts per member. A
 * list request turns its filters into condition text plus values, takes the total, fetches the
 * page, and then has members, operators and lines attached to the rows. Those attachments work on
 * whole vectors, so a lookup of one bill goes the same way as a page. Values are bound by position
 * throughout, so they must be appended in the order of their ? marks.
 */
#include "repository/bill/bill_repository.h"

#include <chrono>
#include <set>
#include <unordered_map>

#include "model/dates.h"
#include "model/record_store.h"
#include "repository/alias_rows.h"
#include "repository/bill/bill_total.h"
#include "repository/in_list.h"
#include "repository/list_query.h"

namespace tellam::repository {

using model::Bill;
using platform::sql::Args;


Result<BillPage> BillRepository::List(const BillQuery& q) const {
    Conditions c;
    if (q.MemberID != 0) {
        c.Add("`member_id` = ?");
        c.args.emplace_back(q.MemberID);
    }
    if (!q.Status.empty()) {
        c.Add("`status` = ?");
        c.args.emplace_back(q.Status.str());
    }
    if (!q.PayChannel.empty()) {
        // Only the outside part of a bill has a channel; a bill paid wholly
        // from the balance or by a count card matches none. Old rows may hold
        // no channel at all, which means cash.
        if (q.PayChannel == model::PayChannel::kCash) {
            // The brackets matter: AND binds tighter than OR, so without them bills with no
            // outside payment and a NULL or empty channel would match too.
            c.Add("`cash_pay` > 0 AND (`pay_channel` = ? OR `pay_channel` IS NULL OR `pay_channel` = '')");
        } else {
            c.Add("`cash_pay` > 0 AND `pay_channel` = ?");
        }
        // Both branches above hold exactly one ? mark, so one value serves either.
        c.args.emplace_back(q.PayChannel.str());
    }
    if (q.TimesCardID != 0) {
        // Only the card id is pushed, so the shared condition text must hold no ? mark of its own.
        c.Add("`times_card_id` = ? AND " + std::string(model::kBillPaidByCard));
        c.args.emplace_back(q.TimesCardID);
    }
    if (q.CardPaidOnly) c.Add("COALESCE(`times_card_id`, 0) > 0");
    TL_CHECK(AddDayRange(c, "created_at", q.StartDate, q.EndDate));
    if (!q.Keyword.empty()) {
        std::string p = "%" + q.Keyword + "%";
        // Live members carry `deleted_at` 0, whereas live bills carry NULL. A deleted member no
        // longer matches by name or phone, but the bill is still found through its item names.
        c.Add(
            "(`member_id` IN (SELECT `id` FROM `members` WHERE `deleted_at` = 0 AND (`nickname` LIKE ? OR "
            "`phone` LIKE ?)) OR `id` IN (SELECT `bill_id` FROM `bill_items` WHERE `item_name` LIKE ?))");
        // One copy of the pattern for each of the three LIKE marks.
        c.args.insert(c.args.end(), {p, p, p});
    }

    BillPage page;
    page.Total = TL_TRY(countLive(c));
    page.Rows = TL_TRY(PageByIDs<Bill>(*db_, c, q.Page, q.PageSize));
    TL_CHECK(LoadRelations(page.Rows));
    return page;
}

Result<int64_t> BillRepository::countLive(const Conditions& c) const {
    // Counting every live bill takes longer than the rest of a page; the
    // number of bills up to a checkpoint is kept instead.
    if (c.Text().empty()) {
        const BillCount count = TL_TRY(readBillCount(*db_));
        // The count is already in hand, so a failed advance is ignored and costs the caller
        // nothing; the tail stays long and a later unfiltered list tries again.
        if (count.Tail >= kBillTailLimit) Ignore(advanceBillTotal(*db_), "账单数检查点下次列表时再前移");
        return count.Live;
    }
    // The kept number covers all live bills, so a filtered list has to count for itself.
    return model::Count<Bill>(*db_, c.Text(), c.args);
}

// A missing bill is a success holding an empty optional; an error means that a query failed.
Result<std::optional<Bill>> BillRepository::FindByID(uint64_t id) const {
    auto rows = TL_TRY(model::Select<Bill>(*db_, "`id` = ?", {id}));
    if (rows.empty()) return std::optional<Bill>();
    TL_CHECK(LoadRelations(rows));
    return std::optional<Bill>(std::move(rows.front()));
}

Result<std::vector<Bill>> BillRepository::ListRecentValidByMember(uint64_t memberID, int64_t limit) const {
    if (memberID == 0 || limit <= 0) return std::vector<Bill>();
    // `limit` stands last among the values because its mark is in the tail, after the marks of the
    // condition.
    auto rows = TL_TRY(model::Select<Bill>(*db_, "`member_id` = ? AND `status` IN (?, ?)",
                                           {memberID, model::BillStatus::kNormal, model::BillStatus::kRefund, limit},
                                           std::string(kNewestFirst) + " LIMIT ?"));
    TL_CHECK(LoadItems(rows));
    return rows;
}

Result<std::map<uint64_t, int64_t>> BillRepository::CountNormalByMemberIDs(
    const std::vector<uint64_t>& memberIDs) const {
    std::map<uint64_t, int64_t> out;
    if (memberIDs.empty()) return out;
    Args args;
    // InMarks puts the ids into `args`, so the status has to be appended after this call to meet
    // the mark behind the IN list.
    std::string marks = InMarks(memberIDs, args);
    args.emplace_back(model::BillStatus::kNormal);
    // Hand-written SQL has to name the live condition itself, or deleted bills would be counted.
    const std::string sql = "SELECT `member_id` AS `member_id`, COUNT(*) AS `cnt` FROM `bills` WHERE `member_id` IN (" +
                            marks + ") AND `status` = ? AND " + Bill::Layout().LiveCondition() +
                            " GROUP BY `member_id`";
    auto rows = TL_TRY(db_->Query(sql, args));
    struct MemberCount {
        uint64_t MemberID = 0;
        int64_t Cnt = 0;
    };
    using R = MemberCount;
    for (const auto& r : TL_TRY(ReadByAlias<R>(rows, Alias("member_id", &R::MemberID), Alias("cnt", &R::Cnt))))
        out[r.MemberID] = r.Cnt;
    return out;
}

Status BillRepository::LoadRelations(std::vector<Bill>& bills) const {
    if (bills.empty()) return Ok();
    auto memberIDs = IdsOf(bills, [](const Bill& b, std::set<uint64_t>& s) { s.insert(b.MemberID); });
    // Both operator roles go into one set, so a single query on admins serves them.
    auto adminIDs = IdsOf(bills, [](const Bill& b, std::set<uint64_t>& s) {
        s.insert(b.AdminID);
        s.insert(b.CancelAdminID);
    });
    auto members = TL_TRY(LiveByID<model::Member>(*db_, memberIDs));
    auto admins = TL_TRY(LiveByID<model::Admin>(*db_, adminIDs));
    for (auto& b : bills) {
        // Copied, not moved, since several bills may share one member. A deleted account is absent
        // from the map, and the bill's field then keeps its default with id 0.
        if (auto it = members.find(b.MemberID); it != members.end()) b.Member = it->second;
        if (auto it = admins.find(b.AdminID); it != admins.end()) b.Admin = it->second;
        if (auto it = admins.find(b.CancelAdminID); it != admins.end()) b.CancelAdmin = it->second;
    }
    return LoadItems(bills);
}

Status BillRepository::LoadItems(std::vector<Bill>& bills) const {
    // Without ids the statement would contain an empty IN list, which MySQL rejects.
    if (bills.empty()) return Ok();
    std::vector<uint64_t> ids;
    ids.reserve(bills.size());
    for (const auto& b : bills) ids.push_back(b.ID);
    Args args;
    std::string marks = InMarks(ids, args);
    // Ordering by id keeps the lines of each bill in the order they were inserted.
    auto items = TL_TRY(model::Select<model::BillItem>(*db_, "`bill_id` IN (" + marks + ")", args, "ORDER BY `id`"));
    std::unordered_map<uint64_t, Bill*> byID;
    // The map points into `bills`, so the vector must not grow or be reordered until the lines are
    // handed out.
    for (auto& b : bills) byID.emplace(b.ID, &b);
    for (auto& item : items) {
        // Lines are appended to what the bill already holds, so loading the same bills twice would
        // double them.
        if (auto it = byID.find(item.BillID); it != byID.end()) it->second->Items.push_back(std::move(item));
    }
    return Ok();
}

std::shared_ptr<BillRepository> NewBillRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock) {
    return std::make_shared<BillRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
