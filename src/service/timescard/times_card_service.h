#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/enums.h"
#include "model/pay_channel_error.h"
#include "model/times_card.h"
#include "repository/bill/bill_repository.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/member/member_repository.h"
#include "repository/record_errors.h"
#include "repository/staff/employee_repository.h"
#include "repository/timescard/times_card_repository.h"
#include "repository/timescard/times_card_template_repository.h"
#include "service/staff/commission_plan.h"
#include "service/timescard/times_card_checks.h"
#include "service/timescard/times_card_records.h"

namespace tellam::service {

// Fixed failures of opening, voiding and planning; pages and the phone API
// tell them apart by identity.
inline const Error ErrTimesCardTemplateDisabled = Error::New("计次卡卡种已停用");
inline const Error ErrTimesCardStartBeforeToday = Error::New("生效日期不能早于今天");
using repository::ErrTimesCardNotFound;
inline const Error ErrTimesCardNotActive = Error::New("该计次卡当前不可使用（未生效或已过期）");

// Hints of a till opened with a count card that could not fix an item.
inline constexpr std::string_view kTimesCardPlanAllItemsHint = "该卡适用全部项目，请在收银台选择要消费的项目";
inline constexpr std::string_view kTimesCardPlanNoItemHint = "该计次卡暂无可自动加入的消费项目，请在收银台手动选择";
inline constexpr std::string_view kTimesCardPlanDailyLimitHint = "该计次卡今日可用次数已用完，请在收银台手动选择消费项目";

using TimesCardUsage = repository::TimesCardUsage;

// What the till does when it is opened with a count card: an item and card
// to put in the cart, or a reason and hint to choose by hand.
struct TimesCardCheckoutPlan {
    uint64_t MemberID = 0;
    uint64_t ItemID = 0;
    uint64_t CardID = 0;
    model::TimesCardCheckoutReason Reason;
    std::string Hint;

    bool operator==(const TimesCardCheckoutPlan&) const = default;
};

// Count cards: opening (from a template or with values of its own, paid in
// full through an outside channel), voiding, and the reads of the pages, the
// till, the reminder and the AI connector.
class TimesCardService {
public:
    struct Deps {
        std::shared_ptr<repository::TimesCardRepository> cards;
        std::shared_ptr<repository::TimesCardTemplateRepository> templates;
        std::shared_ptr<repository::BillRepository> bills;
        std::shared_ptr<repository::ConsumeItemRepository> items;
        std::shared_ptr<repository::MemberRepository> members;
        std::shared_ptr<repository::EmployeeRepository> employees;
    };
    // `clock` decides "today" and must outlive the service.
    TimesCardService(Deps deps, const base::Clock& clock) : d_(std::move(deps)), clock_(clock) {}

    // Every card of the answers below comes with its uses and its status of today.
    [[nodiscard]] Result<TimesCardListResponse> List(const TimesCardListRequest& req) const;
    // ErrTimesCardNotFound for a missing or voided card.
    [[nodiscard]] Result<TimesCardResponse> Get(uint64_t id) const;
    // The stored card without its uses; ErrTimesCardNotFound as Get.
    [[nodiscard]] Result<model::TimesCard> GetByID(uint64_t id) const;
    // Uses of each card in all and today; a card without bills has no entry.
    [[nodiscard]] Result<std::map<uint64_t, TimesCardUsage>> Usage(const std::vector<uint64_t>& ids) const;
    // The card as written, with no uses; it carries neither member nor
    // operator. `start` is the request's start date parsed (the zero time
    // point: today); `operatorID` the account that takes the money.
    [[nodiscard]] Result<TimesCardResponse> Open(const TimesCardOpenRequest& req, platform::sql::TimePoint start,
                                                 uint64_t operatorID) const;
    [[nodiscard]] Status Void(uint64_t id, const std::string& remark, uint64_t operatorID) const;
    [[nodiscard]] Result<std::vector<model::TimesCard>> ListExpiring(int64_t days) const;
    [[nodiscard]] Result<std::vector<model::TimesCard>> ListLowRemaining(int64_t most) const;
    // The day the answers above count "today" by: local midnight by the
    // service's clock, for callers that judge the cards themselves.
    platform::sql::TimePoint Today() const;
    // Usable cards first, each group in the member's card order.
    [[nodiscard]] Result<std::vector<TimesCardUsabilityResponse>> ListForItem(uint64_t memberID,
                                                                            uint64_t itemID) const;
    // The days a card of `duration` would run from `start` (the zero time
    // point: today). Only a preview: a start in the past still answers, the
    // opening refuses it.
    [[nodiscard]] Result<TimesCardPreviewExpireResponse> PreviewExpireDate(model::TimesCardDuration duration,
                                                                           platform::sql::TimePoint start,
                                                                           int64_t customDays) const;
    [[nodiscard]] Result<TimesCardCheckoutPlan> BuildCheckoutPlan(uint64_t cardID) const;

private:
    // Fills the used counts of `cards` from one usage read of `today`.
    [[nodiscard]] Status FillUsage(std::vector<model::TimesCard>& cards, platform::sql::TimePoint today) const;

    Deps d_;
    const base::Clock& clock_;
};

// The covered items of a card for `itemIDs` as the catalogue holds them now
// (resolveItemSnapshots: each live and enabled, repeats dropped), in that
// order, without a card id yet.
[[nodiscard]] Result<std::vector<model::TimesCardItem>> resolveTimesCardScopeItems(
    const repository::ConsumeItemRepository& items, const std::vector<uint64_t>& itemIDs);

std::shared_ptr<TimesCardService> NewTimesCardService(TimesCardService::Deps deps, const base::Clock& clock);

}  // namespace tellam::service
