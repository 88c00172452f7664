/*
 * Hands the automatic side's calls to the backup manager unchanged, sizes and errors included, so
 * the code that schedules and prunes backups depends only on the Copier interface.
 */
#pragma once

#include <memory>

#include "infra/autobackup/autobackup_manager.h"
#include "infra/backup/backup_manager.h"

namespace tellam::infra::autobackup {

// The backup manager as the automatic side's Copier.
class BackupCopier final : public Copier {
public:
    explicit BackupCopier(std::shared_ptr<backup::Manager> backups) : backups_(std::move(backups)) {}
    Result<int64_t> BackupTo(std::stop_token stop, const std::filesystem::path& dest) override {
        return backups_->BackupTo(stop, dest);
    }
    std::filesystem::path DataFile() const override { return backups_->DataFile(); }

private:
    // Shared ownership keeps the backup manager alive as long as this adapter.
    std::shared_ptr<backup::Manager> backups_;
};

}  // namespace tellam::infra::autobackup
