/*
 * Builds an opener set whose member and card entries are null and whose update entry always fails.
 */
#include "controller/openers.h"

namespace tellam::controller {

namespace {

class NoUpdateWindow final : public UpdateOpener {
public:
    Status OpenUpdateWindow() override { return Fail(ErrUpdateWindowUnavailable); }
};

}  // namespace

Openers UnavailableOpeners() {
    return {nullptr, nullptr, std::make_shared<NoUpdateWindow>()};
}

}  // namespace tellam::controller
