#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"

// What the desktop needs of phone access to hand out a login ticket: whether
// the phone server runs and where, and the one-time tickets. Phone access
// itself lives elsewhere; until it is part of the program the null forms
// below stand in (no server running, no tickets).
namespace tellam::controller {

struct PhoneServerStatus {
    bool Enabled = false;
    int Port = 0;
    bool Running = false;
    std::string Address;  // e.g. "http://192.168.1.20:17833"; empty without a network address
    std::string LastError;
};

class PhoneServer {
public:
    virtual ~PhoneServer() = default;
    virtual PhoneServerStatus Status() const = 0;
};

struct PhoneTicket {
    std::string Ticket;
    std::chrono::system_clock::time_point ExpiresAt{};
};

class PhoneTicketStore {
public:
    virtual ~PhoneTicketStore() = default;
    [[nodiscard]] virtual Result<PhoneTicket> Issue(uint64_t adminID) = 0;
};

// A phone server that never runs.
std::shared_ptr<PhoneServer> NullPhoneServer();
// A ticket store that issues nothing.
std::shared_ptr<PhoneTicketStore> NullPhoneTicketStore();

}  // namespace tellam::controller
