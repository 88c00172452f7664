#include "model/enums.h"

namespace tellam::model {

PayChannel PayChannel::Normalize() const { return empty() ? PayChannel(kCash) : *this; }

bool PayChannel::Valid() const { return Normalize().TextEnum::Valid(); }

std::string_view PayChannel::Label() const {
    // Anything that is no other channel is shown as cash.
    std::string_view name = Normalize().Name();
    return name.empty() ? kNames[0] : name;
}

std::string PayChannel::PaymentLabel() const { return std::string(Label()) + "支付"; }

}  // namespace tellam::model
