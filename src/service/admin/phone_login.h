#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "service/admin/admin_records.h"
#include "service/admin/admin_service.h"

// A phone login code for an account: whether the phone server runs and
// where, the one-time tickets, and the address the code carries. The phone
// server and the ticket store live above; until a build has them the null
// forms below stand in (no server running, no tickets).
namespace tellam::service {

inline const Error ErrPhoneTicketSuperOnly = Error::New("只有系统管理员本人可以生成该账号的登录二维码");
inline const Error ErrPhoneAccessOff = Error::New("请先在「设置 > 手机访问」中开启手机访问");
inline const Error ErrPhoneNoAddress = Error::New("未找到局域网地址，请检查电脑的网络连接");
inline const Error ErrPhoneTicketInactive = Error::New("该账号未启用，不能生成登录二维码");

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

class PhoneTicketService {
public:
    // Null server or tickets: the null forms.
    PhoneTicketService(std::shared_ptr<const AdminService> admins, std::shared_ptr<PhoneServer> server,
                       std::shared_ptr<PhoneTicketStore> tickets);

    // A login code for account `adminID`, handed out by `operatorID`: only
    // the super account hands out its own; the phone server must run with a
    // network address and the account be active.
    [[nodiscard]] Result<MobileTicketResponse> Issue(uint64_t adminID, uint64_t operatorID) const;

private:
    std::shared_ptr<const AdminService> admins_;
    std::shared_ptr<PhoneServer> server_;
    std::shared_ptr<PhoneTicketStore> tickets_;
};

}  // namespace tellam::service
