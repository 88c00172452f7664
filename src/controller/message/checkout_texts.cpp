#include "controller/message/checkout_message.h"

// Stand-ins until the checkout texts are in the build: no text, so the
// clipboard and the WeChat notice have nothing to send.
namespace tellam::controller {

std::string CheckoutMessage::Build(const BillResponse&) const { return {}; }

std::string CheckoutMessage::BuildTimesCard(const BillResponse&) const { return {}; }

}  // namespace tellam::controller
