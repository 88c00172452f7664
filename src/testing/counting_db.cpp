/*
 * Passes each call on to the wrapped database and notes the text of every Exec and Query on the
 * way. Transactions and connections come back inside wrappers that hold a reference to the same
 * CountingDB, so their statements land in one shared count and one list of texts. That reference
 * means the CountingDB must outlive what Begin and Acquire return.
 */
#include "testing/counting_db.h"

namespace tellam::testing {

namespace sql = platform::sql;

namespace {

// A transaction whose statements the database counts; it owns the wrapped
// one when it was begun through Begin, and borrows it inside WithTx.
class CountingTx final : public sql::Tx {
public:
    CountingTx(CountingDB& counter, sql::Tx& tx) : counter_(counter), tx_(tx) {}
    CountingTx(CountingDB& counter, std::unique_ptr<sql::Tx> owned)
        : counter_(counter), owned_(std::move(owned)), tx_(*owned_) {}

    sql::Dialect dialect() const override { return tx_.dialect(); }
    Result<sql::ExecResult> Exec(std::string_view text, const sql::Args& args) override {
        // Noted before it runs, so a statement that then fails still counts.
        counter_.Note(text);
        return tx_.Exec(text, args);
    }
    Result<sql::Rows> Query(std::string_view text, const sql::Args& args) override {
        counter_.Note(text);
        return tx_.Query(text, args);
    }
    Status Commit() override { return tx_.Commit(); }
    Status Rollback() override { return tx_.Rollback(); }

private:
    CountingDB& counter_;
    // Null when the transaction is borrowed. Must stay declared above tx_, which binds to *owned_
    // and is initialised after it in declaration order.
    std::unique_ptr<sql::Tx> owned_;
    sql::Tx& tx_;
};

class CountingConn final : public sql::Conn {
public:
    CountingConn(CountingDB& counter, std::unique_ptr<sql::Conn> conn) : counter_(counter), conn_(std::move(conn)) {}

    sql::Dialect dialect() const override { return conn_->dialect(); }
    Result<sql::ExecResult> Exec(std::string_view text, const sql::Args& args) override {
        counter_.Note(text);
        return conn_->Exec(text, args);
    }
    Result<sql::Rows> Query(std::string_view text, const sql::Args& args) override {
        counter_.Note(text);
        return conn_->Query(text, args);
    }
    // Wraps the new transaction too; returned bare, its statements would bypass the counter.
    Result<std::unique_ptr<sql::Tx>> Begin() override {
        auto tx = TL_TRY(conn_->Begin());
        return std::unique_ptr<sql::Tx>(std::make_unique<CountingTx>(counter_, std::move(tx)));
    }

private:
    CountingDB& counter_;
    std::unique_ptr<sql::Conn> conn_;
};

}  // namespace

void CountingDB::Note(std::string_view text) {
    ++statements_;
    std::lock_guard lock(mu_);
    // Copies the text, since the view may point at a string that ends with the caller's statement.
    texts_.emplace_back(text);
}

std::vector<std::string> CountingDB::Texts() const {
    std::lock_guard lock(mu_);
    return texts_;
}

void CountingDB::Reset() {
    std::lock_guard lock(mu_);
    statements_ = 0;
    texts_.clear();
}

Result<sql::ExecResult> CountingDB::Exec(std::string_view text, const sql::Args& args) {
    Note(text);
    return inner_->Exec(text, args);
}

Result<sql::Rows> CountingDB::Query(std::string_view text, const sql::Args& args) {
    Note(text);
    return inner_->Query(text, args);
}

Status CountingDB::WithTx(const std::function<Status(sql::Tx&)>& fn) {
    return inner_->WithTx([&](sql::Tx& tx) -> Status {
        // Lives only while fn runs, so fn must not keep the reference. An fn that does one Exec
        // and one Query adds 2 to the count.
        CountingTx counted(*this, tx);
        return fn(counted);
    });
}

Status CountingDB::WithOwnTx(const std::function<Status(sql::Tx&)>& fn) {
    return inner_->WithOwnTx([&](sql::Tx& tx) -> Status {
        CountingTx counted(*this, tx);
        return fn(counted);
    });
}

Result<std::unique_ptr<sql::Tx>> CountingDB::Begin() {
    auto tx = TL_TRY(inner_->Begin());
    return std::unique_ptr<sql::Tx>(std::make_unique<CountingTx>(*this, std::move(tx)));
}

Result<std::unique_ptr<sql::Conn>> CountingDB::Acquire() {
    // A failed Acquire returns its error here, before any wrapper exists.
    auto conn = TL_TRY(inner_->Acquire());
    return std::unique_ptr<sql::Conn>(std::make_unique<CountingConn>(*this, std::move(conn)));
}

}  // namespace tellam::testing
