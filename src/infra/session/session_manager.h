#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "base/error.h"
#include "infra/logger/logger.h"
#include "infra/session/restore_token.h"
#include "infra/session/session.h"

namespace tellam::infra::session {

// What every bound method returns when nobody is logged in.
inline const Error ErrNotLoggedIn = Error::New("未登录");

// The one login of the process. Kept in memory for every caller to consult,
// kept in "session.json" of the data folder so that it outlives a restart,
// and announced as "session-changed" after each change.
class SessionManager {
public:
    // Receives "session-changed" payloads; the window shell connects it once
    // its application exists. Called after the lock is released.
    using EventSink = std::function<void(const Session&)>;

    // `file` empty: the session lives in memory only and the disk is never touched.
    SessionManager(std::shared_ptr<logger::Logger> log, std::filesystem::path file);

    // Binds the session file to the database: from then on a login writes a
    // new token into the file, a logout forgets it, and only a file whose
    // token the database knows is restored. Set before the first Restore.
    void SetRestoreTokens(std::shared_ptr<RestoreTokens> tokens);

    // Reads the session file once at start-up. A missing, unreadable,
    // undecodable or id-0 file counts as logged out (a damaged one is
    // deleted), and so does one whose token does not match (deleted too).
    // Announces the outcome either way.
    std::optional<Session> Restore();

    // Records a login. A failed file write leaves the login in force for this
    // run and is returned after the change was announced.
    [[nodiscard]] Status Set(const Session& s);

    // Records a logout and announces it. A failed deletion is returned after
    // the announcement: the session is gone from memory all the same.
    [[nodiscard]] Status Clear();

    // A copy of the current session, or nullopt when nobody is logged in.
    std::optional<Session> Current() const;

    // The logged-in account id, 0 when nobody is logged in.
    uint64_t ID() const;

    // ErrNotLoggedIn exactly when ID() is 0.
    [[nodiscard]] Status RequireLogin() const;

    void SetEventSink(EventSink sink);

    const std::filesystem::path& file() const { return file_; }

private:
    [[nodiscard]] Status writeAtomic(std::string_view content) const;
    [[nodiscard]] Status removeFile() const;
    void emitChanged(const Session& s) const;
    // Whether the file's token is the one the database keeps for its account.
    bool tokenAccepted(const Session& s, std::string_view content) const;

    std::shared_ptr<logger::Logger> log_;
    const std::filesystem::path file_;

    mutable std::shared_mutex mu_;
    std::optional<Session> current_;
    std::shared_ptr<RestoreTokens> tokens_;

    mutable std::mutex sink_mu_;
    EventSink sink_;
};

// The process's manager over "session.json" in the data folder, or in memory
// only (with a warning) when the user's configuration folder is unknown.
std::shared_ptr<SessionManager> NewManager(std::shared_ptr<logger::Logger> log);

}  // namespace tellam::infra::session
