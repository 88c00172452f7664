#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "service/admin/phone_login.h"

namespace tellam::controller {

inline constexpr auto kLoginTicketLife = std::chrono::seconds(300);

// The one-time login tickets behind the desktop's QR codes, in memory only:
// each lasts 300 seconds, works once, and a new one for an account voids the
// account's previous one.
class TicketStore final : public service::PhoneTicketStore {
public:
    explicit TicketStore(const base::Clock& clock) : clock_(clock) {}

    [[nodiscard]] Result<service::PhoneTicket> Issue(uint64_t adminID) override;
    // The ticket's account, once; nullopt for an unknown, used or expired one.
    std::optional<uint64_t> Redeem(std::string_view ticket);
    // Voids every ticket.
    [[nodiscard]] Status Clear();

private:
    struct Entry {
        uint64_t adminID = 0;
        std::chrono::system_clock::time_point expiresAt{};
    };

    const base::Clock& clock_;
    std::mutex mu_;
    std::map<std::string, Entry, std::less<>> byTicket_;
};

}  // namespace tellam::controller
