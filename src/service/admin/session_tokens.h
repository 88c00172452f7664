#pragma once

#include <memory>

#include "infra/session/restore_token.h"
#include "repository/admin/admin_repository.h"

namespace tellam::service {

// The session restore tokens kept beside the accounts: only their hashes are
// stored, so that the database (or a backup of it) gives no token away.
std::shared_ptr<infra::session::RestoreTokens> NewSessionTokens(std::shared_ptr<repository::AdminRepository> admins);

}  // namespace tellam::service
