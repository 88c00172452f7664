/*
 * Adapts the popup pool to the openers' interface, passing requests on and returning only the
 * window's name.
 */
#include "host/windowpool/pool_opener.h"

namespace tellam::host::windowpool {
namespace {

class PoolWindowOpener final : public controller::WindowOpener {
public:
    explicit PoolWindowOpener(std::shared_ptr<PopupPool> pool) : pool_(std::move(pool)) {}
    bool AppExists() const override { return pool_ && pool_->App() != nullptr; }
    std::optional<std::string> Acquire(const controller::WindowRequest& request) override {
        // A missing pool gives the same empty answer as a failed opening, so callers need to
        // handle just one case.
        if (!pool_) return std::nullopt;
        auto w = pool_->Acquire(request);
        if (!w) return std::nullopt;
        return w->Name();
    }

private:
    std::shared_ptr<PopupPool> pool_;
};

}  // namespace

std::shared_ptr<controller::WindowOpener> NewPoolWindowOpener(std::shared_ptr<PopupPool> pool) {
    return std::make_shared<PoolWindowOpener>(std::move(pool));
}

}  // namespace tellam::host::windowpool
