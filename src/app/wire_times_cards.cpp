/*
 * Wires count cards and their templates, from the repositories up to the bound services, a detail
 * opener and a row menu. The card service stands on the most parts: it draws on members, bills,
 * catalogue items and employees from other areas, and on the template repository that the template
 * service also uses. Builders ask for their parts in a fixed order and stop at the first error.
 * The provider and the opener only keep a way to reach a controller, so making them builds
 * nothing.
 */
#include "app/wire_times_cards.h"

#include "app/wire_admin.h"
#include "app/wire_catalogue.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_members.h"
#include "app/wire_staff.h"
#include "app/wire_window.h"
#include "controller/openers.h"
#include "controller/timescard/times_card_controller.h"
#include "controller/timescard/times_card_template_controller.h"
#include "repository/timescard/times_card_repository.h"
#include "repository/timescard/times_card_template_repository.h"
#include "service/timescard/times_card_service.h"
#include "service/timescard/times_card_template_service.h"

namespace tellam::app {

Result<std::shared_ptr<repository::TimesCardTemplateRepository>> TimesCardsArea::TemplateRepository() {
    return templateRepo_.Get(c_.TraceLog(), "TimesCardTemplateRepository",
                             [this]() -> Result<std::shared_ptr<repository::TimesCardTemplateRepository>> {
                                 return repository::NewTimesCardTemplateRepository(
                                     TL_TRY(c_.Area<CoreArea>().Database()), c_.Clock());
                             });
}

Result<std::shared_ptr<service::TimesCardTemplateService>> TimesCardsArea::TemplateService() {
    return templates_.Get(c_.TraceLog(), "TimesCardTemplateService",
                          [this]() -> Result<std::shared_ptr<service::TimesCardTemplateService>> {
                              // One after the other, so the build order is the same on every compiler.
                              auto templates = TL_TRY(TemplateRepository());
                              // The catalogue's own repository, which the card service is given as
                              // well, so templates and cards look up items through one object.
                              auto items = TL_TRY(c_.Area<CatalogueArea>().Repository());
                              return service::NewTimesCardTemplateService(templates, items);
                          });
}

Result<std::shared_ptr<controller::TimesCardTemplateController>> TimesCardsArea::TemplateController() {
    return templateController_.Get(
        c_.TraceLog(), "TimesCardTemplate",
        [this]() -> Result<std::shared_ptr<controller::TimesCardTemplateController>> {
            auto templates = TL_TRY(TemplateService());
            auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
            auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
            // The values are matched to the dependency fields by position, so a new field in that
            // struct must be added here in the same place.
            return controller::NewTimesCardTemplate({templates, guard, validator, c_.Area<HostArea>().Events()});
        });
}

controller::ServiceProvider TimesCardsArea::TemplateProvider() {
    return controller::ProvideService<controller::TimesCardTemplateController>(
        "TimesCardTemplate", [this] { return TemplateController(); }, controller::BindTimesCardTemplate);
}

Result<std::shared_ptr<repository::TimesCardRepository>> TimesCardsArea::CardRepository() {
    return cardRepo_.Get(c_.TraceLog(), "TimesCardRepository",
                         [this]() -> Result<std::shared_ptr<repository::TimesCardRepository>> {
                             return repository::NewTimesCardRepository(TL_TRY(c_.Area<CoreArea>().Database()),
                                                                       c_.Clock());
                         });
}

Result<std::shared_ptr<service::TimesCardService>> TimesCardsArea::CardService() {
    return cards_.Get(c_.TraceLog(), "TimesCardService", [this]() -> Result<std::shared_ptr<service::TimesCardService>> {
        // Deps is filled field by field and then moved into the service, so the pointers are
        // handed over without copies. A failure halfway, say at the bills, drops the ones already
        // set and makes no service.
        service::TimesCardService::Deps d;
        // One after the other, so the build order is the same on every compiler.
        d.cards = TL_TRY(CardRepository());
        // Reads templates from the repository directly and not through TemplateService(), so
        // building the card service does not bring up the template service.
        d.templates = TL_TRY(TemplateRepository());
        d.bills = TL_TRY(c_.Area<MembersArea>().BillRepository());
        d.items = TL_TRY(c_.Area<CatalogueArea>().Repository());
        d.members = TL_TRY(c_.Area<MembersArea>().MemberRepository());
        d.employees = TL_TRY(c_.Area<StaffArea>().EmployeeRepository());
        return service::NewTimesCardService(std::move(d), c_.Clock());
    });
}

Result<std::shared_ptr<controller::TimesCardController>> TimesCardsArea::CardController() {
    return cardController_.Get(c_.TraceLog(), "TimesCard",
                               [this]() -> Result<std::shared_ptr<controller::TimesCardController>> {
                                   controller::TimesCardDeps d;
                                   // One after the other, so the build order is the same on every compiler.
                                   d.cards = TL_TRY(CardService());
                                   d.guard = TL_TRY(c_.Area<AdminArea>().Guard());
                                   d.validator = TL_TRY(c_.Area<CoreArea>().Validator());
                                   // Needed for the card windows, and it can fail, so it goes
                                   // through TL_TRY. This controller is given no event sink,
                                   // unlike the template controller.
                                   d.windows = TL_TRY(c_.Area<WindowArea>().Windows());
                                   return controller::NewTimesCard(std::move(d));
                               });
}

controller::ServiceProvider TimesCardsArea::CardProvider() {
    // The page's bound service and the detail opener both end in CardController(), so they work on
    // one controller.
    return controller::ProvideService<controller::TimesCardController>(
        "TimesCard", [this] { return CardController(); }, controller::BindTimesCard);
}

std::shared_ptr<controller::TimesCardOpener> TimesCardsArea::DetailOpener() {
    // Each call makes a new opener, but the openers lead to the same controller. Passing a lambda
    // lets another area take the opener while it is being wired, without building the card service
    // and its many parts. A build error therefore comes up when the opener is used, not here. The
    // lambda holds this, so the area must outlive the opener.
    return controller::NewTimesCardDetailOpener([this] { return CardController(); });
}

Status TimesCardsArea::RegisterTimesCardRowContextMenu() {
    // Without the application there is no page to show the menu in.
    auto shell = c_.Area<HostArea>().Shell();
    // Counts as success, so a start without the application goes on. The check stands before
    // CardController() so that nothing is built for a menu that cannot be shown.
    if (!shell) return Ok();
    auto cards = TL_TRY(CardController());
    // The logger is resolved before the call is made, so if it fails the error is returned and no
    // menu is registered.
    return controller::RegisterTimesCardRowContextMenu(*shell, cards, TL_TRY(c_.Area<CoreArea>().Logger()));
}

}  // namespace tellam::app
