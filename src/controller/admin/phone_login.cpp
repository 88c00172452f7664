/*
 * Builds a phone server with a blank status and a ticket store that refuses, so callers hold no
 * null pointers.
 */
#include "controller/admin/phone_login.h"

namespace tellam::controller {
namespace {

class NoPhoneServer final : public PhoneServer {
public:
    PhoneServerStatus Status() const override { return {}; }
};

class NoTicketStore final : public PhoneTicketStore {
public:
    // Fails alike for each ID, as an error rather than an empty ticket.
    Result<PhoneTicket> Issue(uint64_t) override { return Fail("手机访问尚未就绪，无法生成登录二维码"); }
};

}  // namespace

std::shared_ptr<PhoneServer> NullPhoneServer() { return std::make_shared<NoPhoneServer>(); }
std::shared_ptr<PhoneTicketStore> NullPhoneTicketStore() { return std::make_shared<NoTicketStore>(); }

}  // namespace tellam::controller
