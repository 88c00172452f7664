#pragma once

#include <filesystem>
#include <memory>

#include "base/error.h"
#include "infra/logger/logger.h"
#include "platform/sql/db.h"

namespace tellam::infra::sqlite {

// Whether the file at `path` is encrypted: it exists, is not empty and does
// not begin with the 16-byte SQLite header. A missing file is not encrypted.
[[nodiscard]] Result<bool> IsEncryptedFile(const std::filesystem::path& path);

// Brings a plain data file into encrypted form: a plain safety copy into
// "backups" beside it, encryption in place, verification, and the plain copy
// put back when anything fails. A missing or empty file is left to the
// encrypted connection, which creates it encrypted. Ends by pruning safety
// copies 14 days old or older.
[[nodiscard]] Status EnsureEncrypted(const std::shared_ptr<logger::Logger>& log,
                                     const std::filesystem::path& path);

// Encrypts the plain file at `path` in place and checks its integrity; no
// safety copy and no restore (the backup code calls it on a temporary copy).
[[nodiscard]] Status EncryptPlainFile(const std::filesystem::path& path);

enum class Cipher { Encrypted, Plain };

// The page cache of each of the program's connections when the
// configuration does not say otherwise: enough for a shop's whole file.
inline constexpr int64_t kDefaultCacheMiB = 64;

// How many connections the program keeps open to the file. Every one costs
// a key derivation to open, so they stay open; one shop's till and screens
// rarely run more calls than this at the same moment.
inline constexpr int kPoolConnections = 4;

// The program's connection pool on the file, encrypted with the database
// key or plain: in WAL mode with every commit synced, each connection with
// `cacheMib` of page cache, every connection waiting up to 30 seconds for
// a lock. Its kPoolConnections connections stay open; after the first one,
// the rest are opened in the background.
[[nodiscard]] Result<std::shared_ptr<platform::sql::DB>> OpenFile(const std::filesystem::path& path,
                                                                  Cipher cipher,
                                                                  int64_t cacheMib = kDefaultCacheMiB);

// The connection target of the program's pool on the encrypted file at
// `path`. Deriving the page key from the passphrase costs the engine some
// 160 ms of CPU for each connection; this derives it once and hands the
// connections the page key itself. A new file gets its salt here, so the
// page key is the one the passphrase derives for it and every other opener
// (the backups) still opens it by the passphrase. The passphrase target
// when the file's salt cannot be read or the derived key does not open it.
std::string PoolTarget(const std::filesystem::path& path);

// Begins deriving the page key of the file at `path` on a thread of its own,
// for the PoolTarget that follows (a run with a display loads its window
// toolkit meanwhile). PoolTarget derives again when the file changed since.
void DerivePageKeyAhead(const std::filesystem::path& path);
// Waits for the derivations begun ahead that no PoolTarget took (a start
// that failed before it opened the file) and drops them, so that none of
// them still runs while the process ends.
void AwaitPageKeysAhead();

// Test hook: the step of the next encryptions that fails on purpose, to
// exercise the fall-back to the plain file. Cleared with EncryptFault::None.
enum class EncryptFault { None, Rekey, Verify };
void SetEncryptFaultForTesting(EncryptFault fault);

}  // namespace tellam::infra::sqlite
