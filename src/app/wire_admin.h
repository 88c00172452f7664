/*
 * Declares the area that hands out the admin and store repositories, services and controllers,
 * plus the session guard. Each getter returns a Result, so a part that cannot be built reaches the
 * caller as an error instead of a null pointer. Other areas call Guard() from inside their own
 * controller factories, which makes this area a dependency of theirs.
 */
#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class AdminController;
class Guard;
class StoreController;
}
namespace tellam::repository {
class AdminRepository;
class StoreRepository;
}
namespace tellam::service {
class AdminService;
class StoreService;
}

namespace tellam::app {

// Store administration: the accounts and their login, the guard every
// controller checks the session with, and the store profile.
class AdminArea final : public AreaBase {
public:
    explicit AdminArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<repository::AdminRepository>> AdminRepository();
    [[nodiscard]] Result<std::shared_ptr<repository::StoreRepository>> StoreRepository();
    [[nodiscard]] Result<std::shared_ptr<service::AdminService>> AdminService();
    [[nodiscard]] Result<std::shared_ptr<service::StoreService>> StoreService();
    [[nodiscard]] Result<std::shared_ptr<controller::Guard>> Guard();
    [[nodiscard]] Result<std::shared_ptr<controller::AdminController>> AdminController();
    [[nodiscard]] Result<std::shared_ptr<controller::StoreController>> StoreController();

    // Bound services "Admin" and "Store".
    controller::ServiceProvider AdminProvider();
    controller::ServiceProvider StoreProvider();

private:
    // A reference, so the container has to outlive the area.
    Container& c_;
    Lazy<repository::AdminRepository> adminRepo_;
    Lazy<repository::StoreRepository> storeRepo_;
    Lazy<service::AdminService> adminService_;
    Lazy<service::StoreService> storeService_;
    Lazy<controller::AdminController> admin_;
    Lazy<controller::StoreController> store_;
    // A plain pointer, unlike the Lazy members above. It starts out null, as the constructor sets
    // nothing but c_.
    std::shared_ptr<controller::Guard> guard_;
};

}  // namespace tellam::app
