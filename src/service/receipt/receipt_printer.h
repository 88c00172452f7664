#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "base/error.h"
#include "service/message/times_card_info.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "infra/printer/document.h"
#include "model/gift_grant.h"
#include "model/recharge.h"
#include "model/store.h"
#include "platform/spooler/spooler.h"
#include "service/bill/bill_records.h"
#include "service/receipt/receipt_events.h"

namespace tellam::service {

// What the pages show for a print failure: the readiness reason alone, the
// long hint for a job that did not finish, a general hint otherwise.
std::string receiptFailureHint(const Error& e);

// The one receipt queue of the program. It decides whether a finished sale
// gets a receipt, lays it out, tests the printer on the caller's thread and
// hands the receipt to one background worker that prints receipts one after
// another. A printer that is not ready holds the receipt for 120 s under a
// token while the pages ask the operator whether to send it anyway. Nothing
// here ever fails or blocks the sale beyond that preparation.
class ReceiptPrinter {
public:
    // The store profile for the receipt's header.
    using StoreSource = std::function<Result<model::Store>()>;
    // The logged-in operator's name (nickname, else user name; empty when
    // nobody is logged in).
    using OperatorSource = std::function<std::string()>;
    // Where the queue's events go: the event's name and payload, for every
    // window. The wiring hands the controllers' event channel in.
    using EventSink = std::function<void(std::string_view name, nlohmann::json data)>;

    struct Options {
        std::size_t queueCapacity = 16;
        std::chrono::seconds hold = std::chrono::seconds(120);
        // Expired tokens remembered so that a late "send" can be answered.
        std::size_t expiredMemory = 64;
    };

    ReceiptPrinter(std::shared_ptr<infra::config::Config> config, std::shared_ptr<infra::logger::Logger> log,
                   StoreSource store, OperatorSource op, TimesCardSource cards,
                   std::shared_ptr<platform::spooler::Spooler> spooler,
                   EventSink events, const base::Clock& clock, Options opts);
    ~ReceiptPrinter();
    ReceiptPrinter(const ReceiptPrinter&) = delete;
    ReceiptPrinter& operator=(const ReceiptPrinter&) = delete;

    // The receipt of a checkout (kind 1: a count-card checkout), when
    // printing on checkout is on.
    void PrintCheckout(const BillResponse& bill, CheckoutKind kind);

    // The receipt of a recharge, when printing of recharges is on.
    void PrintRecharge(const model::Recharge& recharge, std::string_view nickname, std::string_view phone,
                       const std::vector<model::GiftGrant>& grants);

    // The operator's answer for a held receipt: send it (quietly: a second
    // failure is only logged) or drop it. A token never issued, or answered
    // already, does nothing. A "send" for a token that has expired raises
    // "receipt-print-failed" ("小票已过期，未打印"): the operator asked for a
    // receipt and must learn that none is coming.
    void ResolveOffline(const std::string& token, bool send);

    // Printer and paper when receipts of the kind are on (`kind_key`
    // "print.onCheckout" or "print.onRecharge"); none otherwise.
    struct Gate {
        std::string printer;
        infra::printer::PaperWidth width;
    };
    std::optional<Gate> gate(std::string_view kind_key) const;

    // Tests the printer and queues the receipt, or holds it when the printer
    // is not ready. `target` is the page the receipt belongs to.
    void submit(ReceiptTarget target, uint64_t ref, std::string printer, std::string bytes);

    // The store profile, none (and a warning) when it cannot be read.
    std::optional<model::Store> store() const;
    std::string sessionOperator() const { return op_ ? op_() : std::string(); }

private:
    struct Job {
        ReceiptTarget target;
        uint64_t ref = 0;
        std::string printer;
        std::string payload;
        bool quiet = false;
    };
    struct Held {
        Job job;
        std::chrono::system_clock::time_point expires;
    };
    struct Expired {
        std::string token;
        ReceiptTarget target;
        std::string printer;
        uint64_t ref = 0;
    };
    // What the worker shares with the printer: it may outlive the printer
    // by the receipt it is printing.
    struct Queue;

    void holdOffline(const Error& why, Job job);
    void enqueue(Job job);
    // Moves held receipts past their time to the expired list.
    void ExpireHeld(std::chrono::system_clock::time_point now);

    std::shared_ptr<infra::config::Config> config_;
    std::shared_ptr<infra::logger::Logger> log_;
    StoreSource store_;
    OperatorSource op_;
    TimesCardSource cards_;
    std::shared_ptr<platform::spooler::Spooler> spooler_;
    EventSink events_;
    const base::Clock& clock_;
    Options opts_;
    std::shared_ptr<Queue> queue_;
    std::once_flag start_once_;

    std::mutex pending_mu_;
    std::map<std::string, Held> pending_;
    std::deque<Expired> expired_;
    std::atomic<uint64_t> next_token_{0};
};

}  // namespace tellam::service
