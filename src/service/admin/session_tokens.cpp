/*
 * Gives an admin a restore token and keeps its hash in the admin's row, where a token presented
 * later is checked against it.
 */
#include "service/admin/session_tokens.h"

namespace tellam::service {

namespace {

namespace session = infra::session;

class SessionTokens final : public session::RestoreTokens {
public:
    explicit SessionTokens(std::shared_ptr<repository::AdminRepository> admins) : admins_(std::move(admins)) {}

    Result<std::string> Issue(uint64_t adminID) override {
        std::string token = TL_TRY(session::NewRestoreToken());
        // Stored before the token is handed out: when the write fails, the caller gets the error
        // and no token.
        TL_CHECK(admins_->SetSessionTokenHash(adminID, session::HashRestoreToken(token)));
        return token;
    }

    Result<bool> Matches(uint64_t adminID, std::string_view token) override {
        auto admin = TL_TRY(admins_->FindByID(adminID));
        // An unknown admin answers false, not an error.
        return admin && session::TokenMatchesHash(token, admin->SessionTokenHash);
    }

    Status Drop(uint64_t adminID) override { return admins_->SetSessionTokenHash(adminID, ""); }

private:
    std::shared_ptr<repository::AdminRepository> admins_;
};

}  // namespace

std::shared_ptr<session::RestoreTokens> NewSessionTokens(std::shared_ptr<repository::AdminRepository> admins) {
    return std::make_shared<SessionTokens>(std::move(admins));
}

}  // namespace tellam::service
