/*
 * Adapts the popup window pool to the WindowOpener interface; a null pool counts as no application
 * and makes no window.
 */
#include "controller/window_opener.h"

namespace tellam::controller {
namespace {

class PoolWindowOpener final : public WindowOpener {
public:
    explicit PoolWindowOpener(std::shared_ptr<infra::windowpool::Pool> pool) : pool_(std::move(pool)) {}
    bool AppExists() const override { return pool_ && pool_->App() != nullptr; }
    // Reduces the pool's optional result to whether there is one, which is what OpenThrough needs
    // to choose between Ok and ErrWindowFailed.
    bool Acquire(const WindowRequest& request) override { return pool_ && pool_->Acquire(request).has_value(); }

private:
    std::shared_ptr<infra::windowpool::Pool> pool_;
};

}  // namespace

std::shared_ptr<WindowOpener> NewPoolWindowOpener(std::shared_ptr<infra::windowpool::Pool> pool) {
    return std::make_shared<PoolWindowOpener>(std::move(pool));
}

}  // namespace tellam::controller
