#include "host/windowpool/pool_opener.h"

namespace tellam::host::windowpool {
namespace {

class PoolWindowOpener final : public controller::WindowOpener {
public:
    explicit PoolWindowOpener(std::shared_ptr<PopupPool> pool) : pool_(std::move(pool)) {}
    bool AppExists() const override { return pool_ && pool_->App() != nullptr; }
    bool Acquire(const controller::WindowRequest& request) override {
        return pool_ && pool_->Acquire(request).has_value();
    }

private:
    std::shared_ptr<PopupPool> pool_;
};

}  // namespace

std::shared_ptr<controller::WindowOpener> NewPoolWindowOpener(std::shared_ptr<PopupPool> pool) {
    return std::make_shared<PoolWindowOpener>(std::move(pool));
}

}  // namespace tellam::host::windowpool
