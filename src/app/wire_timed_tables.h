/*
 * Declares the area that owns the tables and billing templates of the timed services, with a Lazy
 * field behind each getter that returns a Result. The two providers have no field of their own and
 * go through the controller getters.
 */
#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
// Names are enough here, since the header only passes these types to shared_ptr and Lazy. Code
// that uses the objects includes their full headers, as the .cpp does.
class TimedServiceTableController;
class TimedServiceTemplateController;
}
namespace tellam::repository {
class TimedServiceTableRepository;
class TimedServiceTemplateRepository;
}
namespace tellam::service {
class TimedServiceTableService;
class TimedServiceTemplateService;
}

namespace tellam::app {

// The tables of the timed services and their billing templates. The timed
// services read both repositories when a service is opened.
class TimedTablesArea final : public AreaBase {
public:
    // Keeps a reference, so the container must outlive the area.
    explicit TimedTablesArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<repository::TimedServiceTableRepository>> TableRepository();
    [[nodiscard]] Result<std::shared_ptr<repository::TimedServiceTemplateRepository>> TemplateRepository();
    [[nodiscard]] Result<std::shared_ptr<service::TimedServiceTableService>> TableService();
    [[nodiscard]] Result<std::shared_ptr<service::TimedServiceTemplateService>> TemplateService();
    [[nodiscard]] Result<std::shared_ptr<controller::TimedServiceTableController>> TableController();
    [[nodiscard]] Result<std::shared_ptr<controller::TimedServiceTemplateController>> TemplateController();

    // Bound services "TimedServiceTable" and "TimedServiceTemplate".
    controller::ServiceProvider TableProvider();
    controller::ServiceProvider TemplateProvider();

private:
    Container& c_;
    // Fields are destroyed in reverse order, so the area lets go of its controllers first, then
    // the services and last the repositories.
    Lazy<repository::TimedServiceTableRepository> tableRepo_;
    Lazy<repository::TimedServiceTemplateRepository> templateRepo_;
    Lazy<service::TimedServiceTableService> tables_;
    Lazy<service::TimedServiceTemplateService> templates_;
    Lazy<controller::TimedServiceTableController> tableController_;
    Lazy<controller::TimedServiceTemplateController> templateController_;
};

}  // namespace tellam::app
