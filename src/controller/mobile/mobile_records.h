#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "controller/mobile/session_store.h"
#include "infra/validator/schema.h"
#include "model/enums.h"

// The requests and answers of the phone API's login routes.
namespace tellam::controller {

namespace vd = infra::validator;

struct MobileLoginRequest {
    std::string Username;
    std::string Password;

    static constexpr auto Schema() {
        using R = MobileLoginRequest;
        return vd::Record<R>("MobileLoginRequest",
                             vd::Field("Username", &R::Username, "username", "required,min=3,max=20", "用户名"),
                             vd::Field("Password", &R::Password, "password", "required,min=6,max=20", "密码"));
    }
};

struct MobileTicketRequest {
    std::string Ticket;

    static constexpr auto Schema() {
        using R = MobileTicketRequest;
        return vd::Record<R>("MobileTicketRequest", vd::Field("Ticket", &R::Ticket, "ticket", "required", "登录票据"));
    }
};

// The account a login route answers: the account as the login found it.
using MobileAuthResponse = PhoneAccount;

// The session a "me" route answers, as the store keeps it.
using MobileMeResponse = PhoneSession;

// The phone access settings as the settings window saves them.
struct SaveMobileSettingsRequest {
    bool Enabled = false;
    int64_t Port = 0;

    static constexpr auto Schema() {
        using R = SaveMobileSettingsRequest;
        return vd::Record<R>("SaveMobileSettingsRequest", vd::Field("Enabled", &R::Enabled, "enabled"),
                             vd::Field("Port", &R::Port, "port", "required,min=1,max=65535", "端口"));
    }
};

// A QR code for the page to draw: `rows[y][x]` is '1' for a dark module.
struct QRCodeResponse {
    int64_t Size = 0;
    std::vector<std::string> Rows;

    static constexpr auto Schema() {
        using R = QRCodeResponse;
        return vd::Record<R>("QRCodeResponse", vd::Field("Size", &R::Size, "size"), vd::Field("Rows", &R::Rows, "rows"));
    }
};

}  // namespace tellam::controller
