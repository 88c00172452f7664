#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class TimesCardController;
class TimesCardOpener;
class TimesCardTemplateController;
}
namespace tellam::repository {
class TimesCardRepository;
class TimesCardTemplateRepository;
}
namespace tellam::service {
class TimesCardService;
class TimesCardTemplateService;
}

namespace tellam::app {

// Count cards and their templates. Opening a card reads the template
// repository.
class TimesCardsArea final : public AreaBase {
public:
    explicit TimesCardsArea(Container& c) : c_(c) {}

    // --- templates ---
    [[nodiscard]] Result<std::shared_ptr<repository::TimesCardTemplateRepository>> TemplateRepository();
    [[nodiscard]] Result<std::shared_ptr<service::TimesCardTemplateService>> TemplateService();
    [[nodiscard]] Result<std::shared_ptr<controller::TimesCardTemplateController>> TemplateController();

    // Bound service "TimesCardTemplate".
    controller::ServiceProvider TemplateProvider();

    // --- cards ---
    [[nodiscard]] Result<std::shared_ptr<repository::TimesCardRepository>> CardRepository();
    [[nodiscard]] Result<std::shared_ptr<service::TimesCardService>> CardService();
    [[nodiscard]] Result<std::shared_ptr<controller::TimesCardController>> CardController();

    // Bound service "TimesCard".
    controller::ServiceProvider CardProvider();
    // The card detail window for the other areas; the controller is built
    // on the first opening.
    std::shared_ptr<controller::TimesCardOpener> DetailOpener();
    // Start-up call "RegisterTimesCardRowContextMenu": the card rows' menu,
    // once the application exists.
    [[nodiscard]] Status RegisterTimesCardRowContextMenu();

private:
    Container& c_;

    // --- templates ---
    Lazy<repository::TimesCardTemplateRepository> templateRepo_;
    Lazy<service::TimesCardTemplateService> templates_;
    Lazy<controller::TimesCardTemplateController> templateController_;

    // --- cards ---
    Lazy<repository::TimesCardRepository> cardRepo_;
    Lazy<service::TimesCardService> cards_;
    Lazy<controller::TimesCardController> cardController_;
};

}  // namespace tellam::app
