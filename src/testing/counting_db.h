#pragma once

// A database that counts the statements run through it, for tests that hold
// a read to a fixed number of statements however many rows it answers (a
// page's relations loaded with the page, not one query a row).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sql/db.h"

namespace tellam::testing {

class CountingDB final : public platform::sql::DB {
public:
    explicit CountingDB(std::shared_ptr<platform::sql::DB> inner) : inner_(std::move(inner)) {}

    // Statements run so far: through the pool, held connections and
    // transactions alike (BEGIN, COMMIT and ROLLBACK are not counted).
    int64_t Statements() const { return statements_.load(); }
    // Their texts, in the order they ran.
    std::vector<std::string> Texts() const;
    // Starts counting again from zero.
    void Reset();

    platform::sql::Dialect dialect() const override { return inner_->dialect(); }
    Result<platform::sql::ExecResult> Exec(std::string_view sql, const platform::sql::Args& args) override;
    Result<platform::sql::Rows> Query(std::string_view sql, const platform::sql::Args& args) override;
    Status WithTx(const std::function<Status(platform::sql::Tx&)>& fn) override;
    Status WithOwnTx(const std::function<Status(platform::sql::Tx&)>& fn) override;
    Result<std::unique_ptr<platform::sql::Tx>> Begin() override;
    Result<std::unique_ptr<platform::sql::Conn>> Acquire() override;
    Status Ping() override { return inner_->Ping(); }
    void Close() override { inner_->Close(); }
    platform::sql::PoolStats Stats() const override { return inner_->Stats(); }
    void StopCheckpoints() override { inner_->StopCheckpoints(); }
    platform::sql::CheckpointStats Checkpoints() const override { return inner_->Checkpoints(); }

    // Notes one statement; the wrapped transactions and connections call it.
    void Note(std::string_view sql);

private:
    std::shared_ptr<platform::sql::DB> inner_;
    std::atomic<int64_t> statements_{0};
    mutable std::mutex mu_;
    std::vector<std::string> texts_;
};

}  // namespace tellam::testing
