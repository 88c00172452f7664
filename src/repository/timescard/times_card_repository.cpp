// The reads of TimesCardRepository: the paged lists by status, the cards
// about to expire or nearly used up, one card, and a member's cards.
#include "repository/timescard/times_card_repository.h"

#include <algorithm>
#include <map>
#include <set>

#include "model/admin.h"
#include "model/member.h"
#include "model/record_store.h"
#include "model/times_card_item.h"
#include "platform/sql/errors.h"
#include "repository/list_query.h"

namespace tellam::repository {

using model::TimesCard;
using platform::sql::TimePoint;

namespace {

// The uses of the outer row's card: the quantities of the lines of its bills
// that are neither cancelled nor deleted, 0 without any. It must count what
// BillRepository::CountTimesCardUsage counts, so that a card filtered as
// "active" here is the card the checkout lets through. Its one "?" takes
// model::BillStatus::kCanceled.
constexpr std::string_view kUsedCount =
    "COALESCE((SELECT SUM(`bi`.`quantity`) FROM `bills` AS `b` JOIN `bill_items` AS `bi` ON `bi`.`bill_id` = "
    "`b`.`id` WHERE `b`.`times_card_id` = `times_cards`.`id` AND `b`.`times_card_id` <> 0 AND `b`.`status` <> ? "
    "AND `b`.`deleted_at` IS NULL), 0)";

std::string UsedCount() { return std::string(kUsedCount); }
std::string Remaining() { return "(`total_times` - " + UsedCount() + ")"; }
platform::sql::Value CanceledStatus() { return std::string(model::BillStatus::kCanceled); }

// Started and not past its expiry day on `today` (a permanent card never expires).
void AddCurrent(Conditions& c, TimePoint today) {
    c.Add("`start_date` <= ?", {today});
    c.Add("(`expire_date` IS NULL OR `expire_date` >= ?)", {today});
}

// Which rows a status reads: the voided ones live outside the live rows.
enum class Rows { Live, Voided };

// The conditions that make a card show `status` on `today`, the same rules
// as StatusOn. Any other text filters nothing.
Rows AddStatus(Conditions& c, std::string_view status, TimePoint today) {
    using S = model::TimesCardStatus;
    if (status == S::kPending) {
        c.Add("`start_date` > ?", {today});
    } else if (status == S::kActive) {
        AddCurrent(c, today);
        c.Add("`total_times` > " + UsedCount(), {CanceledStatus()});
    } else if (status == S::kExhausted) {
        AddCurrent(c, today);
        c.Add("`total_times` <= " + UsedCount(), {CanceledStatus()});
    } else if (status == S::kExpired) {
        c.Add("`start_date` <= ?", {today});
        c.Add("`expire_date` < ?", {today});
    } else if (status == S::kVoided) {
        c.Add("`deleted_at` > 0");
        return Rows::Voided;
    }
    return Rows::Live;
}

// What a read loads beside the card rows.
enum Relation : unsigned { kMember = 1, kAccounts = 2, kItems = 4 };

Status LoadItems(platform::sql::Executor& db, std::vector<TimesCard>& cards) {
    auto ids = IdsOf(cards, [](const TimesCard& c, std::set<uint64_t>& s) { s.insert(c.ID); });
    if (ids.empty()) return Ok();
    platform::sql::Args args;
    const std::string marks = InMarks(ids, args);
    auto items = TL_TRY(model::Select<model::TimesCardItem>(db, "`times_card_id` IN (" + marks + ")", args,
                                                            "ORDER BY `id`"));
    std::map<uint64_t, std::vector<model::TimesCardItem>> byCard;
    for (auto& i : items) byCard[i.TimesCardID].push_back(std::move(i));
    for (auto& c : cards) {
        if (auto it = byCard.find(c.ID); it != byCard.end()) c.Items = it->second;
    }
    return Ok();
}

// The relations asked for, each with one query for all the cards.
Status LoadRelations(platform::sql::Executor& db, std::vector<TimesCard>& cards, unsigned relations) {
    if (cards.empty()) return Ok();
    if (relations & kMember) {
        auto ids = IdsOf(cards, [](const TimesCard& c, std::set<uint64_t>& s) { s.insert(c.MemberID); });
        auto members = TL_TRY(LiveByID<model::Member>(db, ids));
        for (auto& c : cards) {
            if (auto it = members.find(c.MemberID); it != members.end()) c.Member = it->second;
        }
    }
    if (relations & kAccounts) {
        auto ids = IdsOf(cards, [](const TimesCard& c, std::set<uint64_t>& s) {
            s.insert(c.AdminID);
            s.insert(c.VoidAdminID);
        });
        auto admins = TL_TRY(LiveByID<model::Admin>(db, ids));
        for (auto& c : cards) {
            if (auto it = admins.find(c.AdminID); it != admins.end()) c.Admin = it->second;
            if (auto it = admins.find(c.VoidAdminID); it != admins.end()) c.VoidAdmin = it->second;
        }
    }
    if (relations & kItems) TL_CHECK(LoadItems(db, cards));
    return Ok();
}

}  // namespace

Result<TimesCardPage> TimesCardRepository::List(const TimesCardQuery& q) const {
    Conditions c;
    if (q.MemberID != 0) c.Add("`member_id` = ?", {q.MemberID});
    if (!q.Duration.empty()) c.Add("`duration` = ?", {q.Duration.str()});
    const Rows rows = AddStatus(c, q.Status.str(), q.Today);
    return ListRows(c, q, rows == Rows::Voided ? model::Scope::WithDeleted : model::Scope::Live);
}

Result<TimesCardPage> TimesCardRepository::ListRows(const Conditions& c, const TimesCardQuery& q,
                                                    model::Scope scope) const {
    TimesCardPage page;
    page.Total = TL_TRY(model::Count<TimesCard>(*db_, c.Text(), c.args, scope));
    if (q.PageSize > 0) {
        page.Rows = TL_TRY(model::Select<TimesCard>(*db_, c.Text(), PageArgs(c, q.Page, q.PageSize),
                                                    std::string(kNewestFirst) + " LIMIT ? OFFSET ?", scope));
    } else {
        page.Rows = TL_TRY(model::Select<TimesCard>(*db_, c.Text(), c.args, kNewestFirst, scope));
    }
    TL_CHECK(LoadRelations(*db_, page.Rows, kMember | kAccounts | kItems));
    return page;
}

Result<std::vector<TimesCard>> TimesCardRepository::ListExpiring(TimePoint from, TimePoint to) const {
    Conditions c;
    c.Add("`start_date` <= ?", {from});
    c.Add("`expire_date` IS NOT NULL AND `expire_date` >= ? AND `expire_date` <= ?", {from, to});
    c.Add(UsedCount() + " < `total_times`", {CanceledStatus()});
    auto cards =
        TL_TRY(model::Select<TimesCard>(*db_, c.Text(), c.args, "ORDER BY `expire_date` ASC, `id` ASC"));
    TL_CHECK(LoadRelations(*db_, cards, kMember));
    return cards;
}

Result<std::vector<TimesCard>> TimesCardRepository::ListLowRemaining(TimePoint today, int64_t most) const {
    Conditions c;
    AddCurrent(c, today);
    c.Add(Remaining() + " >= 1", {CanceledStatus()});
    c.Add(Remaining() + " <= ?", {CanceledStatus(), most});
    platform::sql::Args args = c.args;
    args.push_back(CanceledStatus());
    auto cards =
        TL_TRY(model::Select<TimesCard>(*db_, c.Text(), args, "ORDER BY " + Remaining() + " ASC, `id` ASC"));
    TL_CHECK(LoadRelations(*db_, cards, kMember | kItems));
    return cards;
}

Result<TimesCard> TimesCardRepository::FindByID(uint64_t id) const {
    auto cards = TL_TRY(model::Select<TimesCard>(*db_, "`id` = ?", {id}));
    if (cards.empty()) return Fail(platform::sql::ErrRecordNotFound);
    TL_CHECK(LoadRelations(*db_, cards, kMember | kAccounts | kItems));
    return std::move(cards.front());
}

Result<std::vector<TimesCard>> TimesCardRepository::ListByMember(uint64_t memberID) const {
    auto cards = TL_TRY(model::Select<TimesCard>(*db_, "`member_id` = ?", {memberID}, "ORDER BY `id` ASC"));
    // Read by id, so a stable sort leaves equal expiries (and the permanent
    // cards) in id order.
    std::stable_sort(cards.begin(), cards.end(), [](const TimesCard& a, const TimesCard& b) {
        if (a.ExpireDate.has_value() != b.ExpireDate.has_value()) return a.ExpireDate.has_value();
        return a.ExpireDate && *a.ExpireDate < *b.ExpireDate;
    });
    TL_CHECK(LoadRelations(*db_, cards, kItems));
    return cards;
}

std::shared_ptr<TimesCardRepository> NewTimesCardRepository(std::shared_ptr<platform::sql::DB> db,
                                                            const base::Clock& clock) {
    return std::make_shared<TimesCardRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
