#pragma once

// A database that notes the plan of every query run through it, for tests
// that hold the repository's own statements to the indexes they must read
// (on SQLite: the plan is asked of the engine with the query's own values).

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sql/db.h"

namespace tellam::testing {

class PlanRecordingDB final : public platform::sql::DB {
public:
    explicit PlanRecordingDB(std::shared_ptr<platform::sql::DB> inner) : inner_(std::move(inner)) {}

    platform::sql::Dialect dialect() const override { return inner_->dialect(); }
    Result<platform::sql::ExecResult> Exec(std::string_view sql, const platform::sql::Args& args) override {
        return inner_->Exec(sql, args);
    }
    Result<platform::sql::Rows> Query(std::string_view sql, const platform::sql::Args& args) override {
        auto plan = inner_->Query("EXPLAIN QUERY PLAN " + std::string(sql), args);
        std::string text;
        if (plan) {
            for (const auto& r : plan->rows) text += r.Get<std::string>(r.size() - 1) + "\n";
        } else {
            text = "(no plan: " + plan.error().Text() + ")";
        }
        {
            std::lock_guard lk(mu_);
            plans_.emplace_back(std::string(sql), std::move(text));
        }
        return inner_->Query(sql, args);
    }
    Status WithTx(const std::function<Status(platform::sql::Tx&)>& fn) override { return inner_->WithTx(fn); }
    Status WithOwnTx(const std::function<Status(platform::sql::Tx&)>& fn) override { return inner_->WithOwnTx(fn); }
    Result<std::unique_ptr<platform::sql::Tx>> Begin() override { return inner_->Begin(); }
    Result<std::unique_ptr<platform::sql::Conn>> Acquire() override { return inner_->Acquire(); }
    Status Ping() override { return inner_->Ping(); }
    void Close() override { inner_->Close(); }
    platform::sql::PoolStats Stats() const override { return inner_->Stats(); }
    void StopCheckpoints() override { inner_->StopCheckpoints(); }
    platform::sql::CheckpointStats Checkpoints() const override { return inner_->Checkpoints(); }

    // The plan of the first query whose text holds `part`.
    std::string PlanOf(std::string_view part) const {
        std::lock_guard lk(mu_);
        for (const auto& [sql, plan] : plans_) {
            if (sql.find(part) != std::string::npos) return plan;
        }
        return "(no query with " + std::string(part) + ")";
    }

    // The queries noted so far with their plans, in the order they ran.
    std::vector<std::pair<std::string, std::string>> Plans() const {
        std::lock_guard lk(mu_);
        return plans_;
    }

    // Forgets the queries noted so far.
    void Reset() {
        std::lock_guard lk(mu_);
        plans_.clear();
    }

private:
    std::shared_ptr<platform::sql::DB> inner_;
    mutable std::mutex mu_;
    std::vector<std::pair<std::string, std::string>> plans_;
};

}  // namespace tellam::testing
