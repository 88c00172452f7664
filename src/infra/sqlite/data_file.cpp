/*
 * Locates the data file and builds the connection strings for its encrypted and plain forms, with
 * the same busy timeout in both. Of the two, the encrypted one is a URI, so its path goes through
 * uriPath.
 */
#include "infra/sqlite/data_file.h"

#include "infra/sqlite/passphrase.h"
#include "infra/sysinfo/paths.h"

namespace tellam::infra::sqlite {

std::filesystem::path DataFile() { return sysinfo::DataDir() / "data.db"; }

std::string uriPath(const std::filesystem::path& path) {
    std::string out;
    for (char c : path.string()) {
        switch (c) {
            case '\\':
                out += '/';
                break;
            // Escaped too, or a "%3F" already in a file name would be decoded to "?": "a%3Fb?"
            // becomes "a%253Fb%3F".
            case '%':
                out += "%25";
                break;
            case '?':
                out += "%3F";
                break;
            case '#':
                out += "%23";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string EncryptedDSN(const std::filesystem::path& path) {
    return "file:" + uriPath(path) + "?_busy_timeout=" + std::to_string(kBusyTimeoutMillis) +
           "&cipher=sqlcipher&key=" + Passphrase();
}

std::string PlainDSN(const std::filesystem::path& path) {
    return path.string() + "?_busy_timeout=" + std::to_string(kBusyTimeoutMillis);
}

}  // namespace tellam::infra::sqlite
