#pragma once

#include <filesystem>
#include <string>

namespace tellam::infra::sqlite {

// The data file: "data.db" in the data folder (a relative "tellam/data.db"
// when the user's configuration folder cannot be resolved).
std::filesystem::path DataFile();

// The connection string of the encrypted file:
// "file:<uriPath>?_busy_timeout=30000&cipher=sqlcipher&key=<key>". It holds
// the key: never log or show it.
std::string EncryptedDSN(const std::filesystem::path& path);

// The connection string of a plain file: the path and "?_busy_timeout=30000".
std::string PlainDSN(const std::filesystem::path& path);

// The path part of a "file:" URI: backslashes become slashes, then "%", "?"
// and "#" are percent-escaped; nothing else is.
std::string uriPath(const std::filesystem::path& path);

// How long every connection waits for a lock held by another.
inline constexpr int kBusyTimeoutMillis = 30000;

}  // namespace tellam::infra::sqlite
