/*
 * Defines four read-only tools for member cards, expiring cards, nearly used-up cards and card
 * templates. Each function pairs the texts shown to the client with a handler that checks the
 * input, fills in defaults and only then reads through Toolset::Read, so a refused argument never
 * reaches the reader. The two reminder tools normalize the paging once and use the same values for
 * the query and for the answer.
 */
#include "infra/connector/cards_tools.h"

#include <string>

#include "base/text.h"
#include "infra/connector/args.h"
#include "infra/connector/cards_records.h"
#include "infra/connector/toolset.h"

namespace tellam::infra::connector {

namespace {

// These four numbers also stand in the schema texts of the inputs; change both together.
constexpr int64_t kDefaultExpiringDays = 30;
constexpr int64_t kMaxExpiringDays = 365;
constexpr int64_t kDefaultMaxRemaining = 3;
constexpr int64_t kMostMaxRemaining = 100;

constexpr std::string_view kMemberCardsFailure = "读取会员卡失败，请稍后重试";
constexpr std::string_view kExpiringFailure = "查询临期卡失败，请稍后重试";
constexpr std::string_view kLowRemainingFailure = "查询快用完的计次卡失败，请稍后重试";
constexpr std::string_view kTemplatesFailure = "读取卡种失败，请稍后重试";

// Accepts the empty kind as well, so a caller has to pass the kind through KindOrAll afterwards
// for the reader to get a named one.
bool KnownKind(std::string_view kind) {
    return kind.empty() || kind == kCardKindAll || kind == kCardKindTimesCard;
}

std::string KindOrAll(std::string kind) { return kind.empty() ? std::string(kCardKindAll) : kind; }

// Takes the corrected paging, not the client's numbers, so that the answer names the page its rows
// come from.
CardRemindersOutput RemindersOf(CardReminderPage page, const Paging& p) {
    return {page.Total, p.page, p.pageSize, std::move(page.Items)};
}

}  // namespace

Tool ListMemberCardsTool() {
    // Static, so the handler can use it without a capture, also after this function has returned.
    static constexpr std::string_view name = "list_member_cards";
    return ReadTool<ListMemberCardsInput, MemberCardsOutput>(
        {name, "读取会员卡",
         "读取某会员名下的计次卡（只读）：状态、有效期、剩余次数、每日上限、今日已用与可用项目范围。",
         kMemberCardsFailure},
        [](Toolset& ts, const base::Context& ctx,
           const ListMemberCardsInput& in) -> Result<MemberCardsOutput> {
            if (in.MemberID == 0) return Fail(ErrMemberIDRequired);
            // This tool asks about one member, who may not exist, hence a failure mode other than
            // the plain Read of the three list tools.
            return ts.Read(name, kMemberCardsFailure, Failure::NotFoundOrRead,
                           [&](Reader& r) { return r.ListMemberCards(ctx, in.MemberID); });
        });
}

Tool ListExpiringCardsTool() {
    static constexpr std::string_view name = "list_expiring_cards";
    return ReadTool<ListExpiringCardsInput, CardRemindersOutput>(
        {name, "查询临期会员卡",
         "查询临近到期的会员卡（只读，跨会员）：指定天数内到期的计次卡，返回持卡会员、到期日与剩余天数。适合"
         "生成续卡提醒名单。",
         kExpiringFailure},
        [](Toolset& ts, const base::Context& ctx,
           const ListExpiringCardsInput& in) -> Result<CardRemindersOutput> {
            // Only zero or less takes the default. Too large a value is refused, unlike a page
            // size, which is lowered: 0 becomes 30, 365 passes and 366 fails.
            const int64_t days = in.Days <= 0 ? kDefaultExpiringDays : in.Days;
            if (days > kMaxExpiringDays) return Fail(ErrExpiringDaysTooMany);
            // Compared as sent: " all" is no kind.
            if (!KnownKind(in.Kind)) return Fail(ErrCardKindUnsupported);
            const Paging p = NormalizePaging(in.Page, in.PageSize);
            const ExpiringCardsQuery q{days, KindOrAll(in.Kind), p.page, p.pageSize};
            // On failure TL_TRY returns from the handler here, so RemindersOf sees only a page
            // that was read.
            auto page = TL_TRY(ts.Read(name, kExpiringFailure, Failure::Read,
                                       [&](Reader& r) { return r.ListExpiringCards(ctx, q); }));
            return RemindersOf(std::move(page), p);
        });
}

Tool ListLowRemainingTimesCardsTool() {
    static constexpr std::string_view name = "list_low_remaining_times_cards";
    return ReadTool<ListLowRemainingTimesCardsInput, CardRemindersOutput>(
        {name, "查询快用完的计次卡",
         "查询快用完的计次卡（只读，跨会员）：剩余次数不超过指定值的生效中计次卡，返回持卡会员与剩余次数。适"
         "合提醒会员尽快使用。",
         kLowRemainingFailure},
        [](Toolset& ts, const base::Context& ctx,
           const ListLowRemainingTimesCardsInput& in) -> Result<CardRemindersOutput> {
            // 0 becomes 3, 100 passes and 101 is refused.
            const int64_t most = in.MaxRemaining <= 0 ? kDefaultMaxRemaining : in.MaxRemaining;
            if (most > kMostMaxRemaining) return Fail(ErrMaxRemainingTooMany);
            const Paging p = NormalizePaging(in.Page, in.PageSize);
            const LowRemainingCardsQuery q{most, p.page, p.pageSize};
            auto page = TL_TRY(ts.Read(name, kLowRemainingFailure, Failure::Read,
                                       [&](Reader& r) { return r.ListLowRemainingTimesCards(ctx, q); }));
            return RemindersOf(std::move(page), p);
        });
}

Tool ListCardTemplatesTool() {
    static constexpr std::string_view name = "list_card_templates";
    return ReadTool<ListCardTemplatesInput, CardTemplatesOutput>(
        {name, "读取会员卡卡种",
         "读取计次卡卡种（只读，开卡预设）：名称、开卡金额、有效期、次数与每日上限、可用项目、是否启用，以及"
         "该卡种当前是否仍可用于开卡。"
         "回答「你们有哪些卡、多少钱一张」时用本工具。",
         kTemplatesFailure},
        [](Toolset& ts, const base::Context& ctx,
           const ListCardTemplatesInput& in) -> Result<CardTemplatesOutput> {
            // Unlike the reminder lists, blanks around the kind are forgiven here.
            std::string kind = base::TrimSpace(in.Kind);
            // Checked after trimming, so " timesCard " passes, and blank text counts as empty and
            // becomes "all" on the next line.
            if (!KnownKind(kind)) return Fail(ErrTemplateKindUnsupported);
            kind = KindOrAll(std::move(kind));
            // Passes the trimmed and defaulted `kind`; in.Kind may still hold blanks or be empty.
            return ts.Read(name, kTemplatesFailure, Failure::Read,
                           [&](Reader& r) { return r.ListCardTemplates(ctx, kind, in.EnabledOnly); });
        });
}

}  // namespace tellam::infra::connector
