#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace tellam::infra::sqlite {

// The database key: the unpadded URL-safe base64 text (43 characters) of the
// exclusive-or of the two key tables built into the program. Made once; it
// is never logged, shown or written anywhere but into the engine.
const std::string& Passphrase();

// The unpadded URL-safe base64 text of `bytes`.
std::string decodePassphrase(std::string_view bytes);

// What precedes a page key handed to the engine in place of the passphrase.
inline constexpr std::string_view kRawKeyPrefix = "raw:";

// `err` with every occurrence of the key, and of a page key, in its text masked. Engine errors
// may quote the statement that failed, and a statement or connection string
// may carry the key; every error of this package leaves through here.
Error Redact(const Error& err);
std::string Redact(std::string text);

}  // namespace tellam::infra::sqlite
