#include "controller/openers.h"

namespace tellam::controller {

namespace {

class NoTimesCardWindow final : public TimesCardOpener {
public:
    Status OpenDetailWindow(uint64_t) override { return Fail(ErrTimesCardWindowUnavailable); }
};

class NoUpdateWindow final : public UpdateOpener {
public:
    Status OpenUpdateWindow() override { return Fail(ErrUpdateWindowUnavailable); }
};

}  // namespace

Openers UnavailableOpeners() {
    return {nullptr, std::make_shared<NoTimesCardWindow>(), std::make_shared<NoUpdateWindow>()};
}

}  // namespace tellam::controller
