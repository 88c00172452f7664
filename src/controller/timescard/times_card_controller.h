#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "controller/guard.h"
#include "controller/openers.h"
#include "controller/timescard/times_card_records.h"
#include "controller/window/window_opener.h"
#include "infra/logger/logger.h"
#include "infra/validator/validator.h"
#include "platform/shell/app.h"
#include "platform/shell/bound_service.h"
#include "service/timescard/times_card_service.h"

namespace tellam::controller {

inline const Error ErrTimesCardIDRequired = Error::New("计次卡ID不能为空");

inline constexpr std::string_view kTimesCardOpenMemberSelect = "times-card-open-member-select";
inline constexpr std::string_view kTimesCardRowMenu = "times-card-row-menu";

struct TimesCardDeps {
    std::shared_ptr<service::TimesCardService> cards;
    std::shared_ptr<const Guard> guard;
    std::shared_ptr<const infra::validator::Validator> validator;
    std::shared_ptr<WindowOpener> windows;
};

// The bound service "TimesCard": the card lists, one card, opening and
// voiding a card, the till's card choice, the expiry preview and the two
// card windows. Any logged-in operator may use them; the operator of every
// write is the logged-in account, and a commission drafted with an opening
// needs a manager. Nothing here emits an event: the pages announce their own
// changes. Every card comes with its status of today.
class TimesCardController {
public:
    explicit TimesCardController(TimesCardDeps deps) : d_(std::move(deps)) {}

    [[nodiscard]] Result<service::TimesCardListResponse> List(service::TimesCardListRequest req) const;
    [[nodiscard]] Result<service::TimesCardResponse> Get(uint64_t id) const;
    // The new card with no uses; it carries neither member nor operator.
    [[nodiscard]] Result<service::TimesCardResponse> Open(service::TimesCardOpenRequest req) const;
    [[nodiscard]] Status Void(const TimesCardVoidRequest& req) const;
    // Usable cards first.
    [[nodiscard]] Result<std::vector<service::TimesCardUsabilityResponse>> ListForItem(
        const TimesCardUsabilityRequest& req) const;
    [[nodiscard]] Result<service::TimesCardPreviewExpireResponse> PreviewExpireDate(
        const TimesCardPreviewExpireRequest& req) const;
    [[nodiscard]] Status OpenCardWindow() const;
    [[nodiscard]] Status OpenCardWithMember(uint64_t memberID) const;
    [[nodiscard]] Status OpenDetailWindow(uint64_t id) const;

    // The openers behind the bound ones, also for the member row menu, the
    // card rows' menu and the AI connector; `present` forces the window to
    // the front. Member id 0 opens the card-opening window without a member.
    [[nodiscard]] Status openCardWindow(uint64_t memberID, Present present) const;
    [[nodiscard]] Status openDetailWindow(uint64_t id, Present present) const;

private:
    TimesCardDeps d_;
};

std::shared_ptr<TimesCardController> NewTimesCard(TimesCardDeps deps);

platform::shell::BoundService BindTimesCard(std::shared_ptr<TimesCardController> c);

// The window request of the one card-opening window (member id 0: none chosen).
WindowRequest TimesCardOpenWindow(uint64_t memberID, bool present);
// The window request of one card's detail window.
WindowRequest TimesCardDetailWindow(uint64_t id, bool present);

// The detail window of a card for those that open it from elsewhere (the
// message centre's desktop side, the AI connector): brought to the front.
std::shared_ptr<TimesCardOpener> NewTimesCardDetailOpener(
    std::function<Result<std::shared_ptr<TimesCardController>>()> controller);

// The row menu of the card lists: "查看计次卡详情" opens the row's card.
// Data that is no card id, and a card that cannot be opened, are logged and
// go no further.
[[nodiscard]] Status RegisterTimesCardRowContextMenu(platform::shell::App& app,
                                                     std::shared_ptr<const TimesCardController> cards,
                                                     std::shared_ptr<infra::logger::Logger> log);

}  // namespace tellam::controller
