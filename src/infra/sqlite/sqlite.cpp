#include "infra/sqlite/sqlite.h"

#include "infra/sqlite/data_file.h"
#include "infra/sqlite/encryption.h"

namespace tellam::infra::sqlite {

Result<std::shared_ptr<platform::sql::DB>> New(const std::shared_ptr<logger::Logger>& log, int64_t cache_mib) {
    return Open(log, DataFile(), cache_mib);
}

Result<std::shared_ptr<platform::sql::DB>> Open(const std::shared_ptr<logger::Logger>& log,
                                                const std::filesystem::path& path, int64_t cache_mib) {
    Cipher cipher = Cipher::Encrypted;
    if (auto st = EnsureEncrypted(log, path); !st) {
        log->Error("数据库加密迁移失败，本次以明文模式运行（下次启动重试）", {{"error", st.error()}});
        cipher = Cipher::Plain;
    }
    return OpenFile(path, cipher, cache_mib);
}

}  // namespace tellam::infra::sqlite
