#include "infra/sqlite/sqlite.h"

#include "infra/sqlite/data_file.h"
#include "infra/sqlite/encryption.h"
#include "platform/fs/file_mode.h"

namespace tellam::infra::sqlite {
namespace {

// The data file holds the accounts and their password hashes, and the key is
// the same in every installation: only the program's own account may read
// it. The engine gives the side files the main file's mode, so a main file
// made private keeps its journal and log private too; whatever an older run
// left wider is narrowed here.
Status KeepPrivate(const std::shared_ptr<logger::Logger>& log, const std::filesystem::path& path) {
    if (auto made = platform::fs::CreatePrivateFile(path); !made) {
        return Fail(Error::Wrap("创建数据库文件失败", made.error()));
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::path file = path;
        file += suffix;
        auto narrowed = platform::fs::NarrowToOwner(file);
        if (!narrowed) {
            log->Warn("收紧数据库文件权限失败", {{"file", file.string()}, {"error", narrowed.error()}});
        } else if (*narrowed) {
            log->Info("数据库文件对其他用户可读，已改为仅本用户可读写", {{"file", file.string()}});
        }
    }
    return Ok();
}

}  // namespace

Result<std::shared_ptr<platform::sql::DB>> New(const std::shared_ptr<logger::Logger>& log, int64_t cacheMib) {
    return Open(log, DataFile(), cacheMib);
}

Result<std::shared_ptr<platform::sql::DB>> Open(const std::shared_ptr<logger::Logger>& log,
                                                const std::filesystem::path& path, int64_t cacheMib) {
    Cipher cipher = Cipher::Encrypted;
    if (auto st = EnsureEncrypted(log, path); !st) {
        log->Error("数据库加密迁移失败，本次以明文模式运行（下次启动重试）", {{"error", st.error()}});
        cipher = Cipher::Plain;
    }
    TL_CHECK(KeepPrivate(log, path));
    return OpenFile(path, cipher, cacheMib);
}

}  // namespace tellam::infra::sqlite
