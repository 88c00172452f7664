/*
 * Issues and redeems login tickets held in one map, taking the mutex around each use of it so that
 * two callers cannot redeem the same ticket.
 */
#include "controller/mobile/ticket_store.h"

#include "platform/crypto/secure_token.h"

namespace tellam::controller {

Result<service::PhoneTicket> TicketStore::Issue(uint64_t adminID) {
    // Generating the token before the purge means a failure leaves the account's previous ticket
    // in place.
    auto ticket = platform::crypto::NewToken();
    if (!ticket) return Fail(Error::Wrap("mobile: 生成安全随机数失败", ticket.error()));
    std::lock_guard lock(mu_);
    const auto now = clock_.Now();
    std::erase_if(byTicket_, [&](const auto& kv) { return kv.second.adminID == adminID || kv.second.expiresAt < now; });
    service::PhoneTicket out{*ticket, now + kLoginTicketLife};
    byTicket_[out.Ticket] = Entry{adminID, out.ExpiresAt};
    return out;
}

std::optional<uint64_t> TicketStore::Redeem(std::string_view ticket) {
    if (ticket.empty()) return std::nullopt;
    std::lock_guard lock(mu_);
    auto it = byTicket_.find(ticket);
    if (it == byTicket_.end()) return std::nullopt;
    const Entry e = it->second;
    // Erased before the expiry check, so an expired ticket is gone too; at exactly 300 seconds it
    // still passes.
    byTicket_.erase(it);
    if (e.expiresAt < clock_.Now()) return std::nullopt;
    return e.adminID;
}

Status TicketStore::Clear() {
    std::lock_guard lock(mu_);
    byTicket_.clear();
    return Ok();
}

}  // namespace tellam::controller
