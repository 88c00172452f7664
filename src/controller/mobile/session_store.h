#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "infra/logger/logger.h"
#include "infra/validator/schema.h"
#include "model/enums.h"

namespace tellam::controller {

// A session lasts this long from its last use.
inline constexpr auto kPhoneSessionLife = std::chrono::hours(24 * 30);

// The account a phone logs in as, as the login found it; the login routes
// answer it as it is.
struct PhoneAccount {
    uint64_t ID = 0;
    std::string Username;
    std::string Nickname;
    model::Role Role;

    static constexpr auto Schema() {
        using R = PhoneAccount;
        namespace v = infra::validator;
        return v::Record<R>("MobileAuthResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Username", &R::Username, "username"),
                            v::Field("Nickname", &R::Nickname, "nickname"), v::Field("Role", &R::Role, "role"));
    }
};

// One phone login. `ID` is the cookie's value; only its digest is kept.
// The "me" route answers the session as it is: its account and expiry,
// never its id.
struct PhoneSession {
    std::string ID;
    uint64_t AdminID = 0;
    std::string Username;  // copies of the account at login, not refreshed
    std::string Nickname;
    model::Role Role;
    std::chrono::system_clock::time_point ExpiresAt{};

    static constexpr auto Schema() {
        using R = PhoneSession;
        namespace v = infra::validator;
        return v::Record<R>("MobileMeResponse", v::Field("AdminID", &R::AdminID, "id"),
                            v::Field("Username", &R::Username, "username"),
                            v::Field("Nickname", &R::Nickname, "nickname"), v::Field("Role", &R::Role, "role"),
                            v::Field("ExpiresAt", &R::ExpiresAt, "expiresAt"));
    }
};

// The phones' sessions, kept across restarts in "mobile-sessions.json"
// (0600). The file holds the SHA-256 digest of each session id, never the id
// itself, so a copy of the file logs no phone in. Renewals are written at
// most every 300 seconds and once more at exit; logins and logouts at once.
// File failures are logged and never stop a login: the sessions in memory
// stay valid.
class SessionStore {
public:
    // `file` empty: nothing is read or written. `clock` must outlive it.
    SessionStore(std::shared_ptr<infra::logger::Logger> log, const base::Clock& clock, std::filesystem::path file);

    // Loads the sessions of the file that have not expired; a missing file
    // means none, a damaged one is logged and ignored (the next write
    // replaces it).
    void Restore();

    // A new session, for 30 days; fails only when the random source does.
    [[nodiscard]] Result<PhoneSession> Create(const PhoneAccount& account);
    // The session of a cookie value, renewed for 30 days; nullopt when
    // unknown or expired (an expired one is dropped).
    std::optional<PhoneSession> Get(std::string_view id);
    void Delete(std::string_view id);
    // Drops every session and rewrites the file empty (a restored database
    // may have other accounts under the same ids).
    [[nodiscard]] Status Clear();
    // Writes every session to the file.
    void Persist();

private:
    struct Entry {
        uint64_t adminID = 0;
        std::string username, nickname;
        model::Role role;
        std::chrono::system_clock::time_point expiresAt{};
    };

    [[nodiscard]] Status Write(const std::map<std::string, Entry>& snapshot) const;

    std::shared_ptr<infra::logger::Logger> log_;
    const base::Clock& clock_;
    std::filesystem::path file_;
    std::mutex persistMu_;  // taken before mu_; serialises the file writes
    std::mutex mu_;
    std::map<std::string, Entry> byDigest_;
    std::chrono::system_clock::time_point lastPersist_;
};

using RegisterStop = std::function<void(std::string name, std::function<void()> step)>;

// "mobile-sessions.json" in the data folder; empty without one.
std::filesystem::path DefaultSessionFile();

// The store on `file`, restored, with the exit write registered as
// "phone sessions".
std::shared_ptr<SessionStore> NewSessionStore(std::shared_ptr<infra::logger::Logger> log, const base::Clock& clock,
                                              std::filesystem::path file, const RegisterStop& registerStop);

}  // namespace tellam::controller
