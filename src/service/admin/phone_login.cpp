#include "service/admin/phone_login.h"

#include "base/text.h"

namespace tellam::service {
namespace {

// The default status is neither enabled nor running, so Issue ends with ErrPhoneAccessOff.
class NoPhoneServer final : public PhoneServer {
public:
    PhoneServerStatus Status() const override { return {}; }
};

// Reached only when a real phone server runs without a store.
class NoTicketStore final : public PhoneTicketStore {
public:
    Result<PhoneTicket> Issue(uint64_t) override { return Fail("手机访问尚未就绪，无法生成登录二维码"); }
};

}  // namespace

std::shared_ptr<PhoneServer> NullPhoneServer() { return std::make_shared<NoPhoneServer>(); }
std::shared_ptr<PhoneTicketStore> NullPhoneTicketStore() { return std::make_shared<NoTicketStore>(); }

// Issue uses both pointers unchecked, which these fallbacks allow. `admins` has no fallback and
// must not be null.
PhoneTicketService::PhoneTicketService(std::shared_ptr<const AdminService> admins, std::shared_ptr<PhoneServer> server,
                                       std::shared_ptr<PhoneTicketStore> tickets)
    : admins_(std::move(admins)),
      server_(server ? std::move(server) : NullPhoneServer()),
      tickets_(tickets ? std::move(tickets) : NullPhoneTicketStore()) {}

Result<MobileTicketResponse> PhoneTicketService::Issue(uint64_t adminID, uint64_t operatorID) const {
    // A code for account 1 would let whoever holds it act as the super
    // account; only that account itself hands one out.
    if (adminID == kSuperAdminID && operatorID != kSuperAdminID) return Fail(ErrPhoneTicketSuperOnly);
    // One copy serves both the checks and the address below, so they cannot disagree.
    const PhoneServerStatus phone = server_->Status();
    if (!phone.Enabled || !phone.Running) return Fail(ErrPhoneAccessOff);
    if (phone.Address.empty()) return Fail(ErrPhoneNoAddress);
    auto target = TL_TRY(admins_->GetByID(adminID));
    if (target.Status != model::AdminStatus::kActive) return Fail(ErrPhoneTicketInactive);
    auto ticket = TL_TRY(tickets_->Issue(target.ID));
    // Encoding keeps characters such as & in a ticket from changing the address. The ticket stands
    // behind the #, a part that browsers do not send with the page request.
    return MobileTicketResponse{phone.Address + "/#/t?ticket=" + base::PercentEncode(ticket.Ticket, true),
                                ticket.ExpiresAt};
}

}  // namespace tellam::service
