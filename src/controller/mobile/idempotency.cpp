/*
 * Keeps a repeated request from booking again while its answer is held. Run puts a pending entry
 * in the map under the mutex, books with the mutex released, and a scope guard then turns the
 * entry into a kept answer or removes it, and wakes the waiters. Expiry and the per-account limit
 * touch only finished entries. The generation counter tells a booking that ends after a Clear to
 * leave the map alone.
 */
#include "controller/mobile/idempotency.h"

#include <algorithm>

namespace tellam::controller {

namespace http = platform::http;

bool ValidIdempotencyKey(std::string_view key) {
    if (key.size() < 8 || key.size() > 64) return false;
    return std::ranges::all_of(key, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

IdempotencyStore::IdempotencyStore(const base::Clock& clock, std::size_t perAccount)
    : clock_(clock), perAccount_(perAccount) {}

IdempotencyStore::Outcome IdempotencyStore::Run(uint64_t accountID, const std::string& key, const Binding& binding,
                                                const Booking& book, http::Response& resp) {
    std::unique_lock lock(mu_);
    // Each pass looks the key up afresh: the wait releases the mutex, so the entry may have
    // settled, expired or been erased meanwhile, and an iterator from before the wait may be
    // dangling.
    for (;;) {
        DropExpired(clock_.Now());
        Entries& entries = accounts_[accountID];
        auto it = entries.find(key);
        if (it == entries.end()) break;
        const Entry& e = it->second;
        // Compared before `done`, so a different request under the same key is turned away at once
        // instead of waiting for the first.
        if (e.binding != binding) return Outcome::Reused;
        if (e.done) {
            resp.status = e.status;
            resp.SetHeader("Content-Type", e.contentType);
            resp.body = e.body;
            return Outcome::Replayed;
        }
        // The first attempt is still booking: its answer is this one's.
        ++waiting_;
        settled_.wait(lock);
        --waiting_;
    }
    Entry pending;
    pending.binding = binding;
    accounts_[accountID].emplace(key, std::move(pending));
    const uint64_t generation = generation_;
    lock.unlock();

    // Whatever the booking does, the pending entry must go or settle, or
    // every repeat would wait for it for ever.
    struct Settle {
        IdempotencyStore& self;
        std::unique_lock<std::mutex>& lock;
        uint64_t accountID;
        const std::string& key;
        uint64_t generation;
        const http::Response& resp;
        bool booked = false;
        ~Settle() {
            lock.lock();
            if (generation == self.generation_) {
                // An exception from `book` leaves `booked` false, so the pending entry is erased
                // even if the response already says 200.
                if (booked && resp.status >= 200 && resp.status < 300) {
                    self.Keep(accountID, key, resp);
                } else if (auto a = self.accounts_.find(accountID); a != self.accounts_.end()) {
                    a->second.erase(key);
                    if (a->second.empty()) self.accounts_.erase(a);
                }
            }
            // Waiters for different keys share this one condition variable, so all are woken and
            // each checks its own key again.
            self.settled_.notify_all();
        }
    } settle{*this, lock, accountID, key, generation, resp};
    book(resp);
    settle.booked = true;
    return Outcome::Ran;
}

void IdempotencyStore::Keep(uint64_t accountID, const std::string& key, const http::Response& resp) {
    Entries& entries = accounts_[accountID];
    auto it = entries.find(key);
    if (it == entries.end()) return;
    Entry& e = it->second;
    e.done = true;
    e.status = resp.status;
    e.contentType = resp.Header("Content-Type").value_or("application/json; charset=utf-8");
    e.body = resp.body;
    e.keptAt = clock_.Now();
    e.order = nextOrder_++;

    std::size_t kept = 0;
    for (const auto& [k, v] : entries) kept += v.done;
    // The map is sorted by key, not by age, so the lowest `order` is searched for. With a limit of
    // 200, the 201st answer pushes out the oldest one. Pending entries are neither counted nor
    // removed, and a count above the limit means that a finished entry is there to find.
    while (kept > perAccount_) {
        auto oldest = entries.end();
        for (auto i = entries.begin(); i != entries.end(); ++i) {
            if (i->second.done && (oldest == entries.end() || i->second.order < oldest->second.order)) oldest = i;
        }
        entries.erase(oldest);
        --kept;
    }
}

void IdempotencyStore::DropExpired(base::Clock::TimePoint now) {
    for (auto a = accounts_.begin(); a != accounts_.end();) {
        std::erase_if(a->second, [&](const auto& kv) {
            // An answer kept at 10:00 is still replayed at 09:59 the next day and is gone at 10:00
            // exactly.
            return kv.second.done && now >= kv.second.keptAt + kIdempotencyLife;
        });
        a = a->second.empty() ? accounts_.erase(a) : std::next(a);
    }
}

std::size_t IdempotencyStore::Waiting() const {
    std::lock_guard lock(mu_);
    return waiting_;
}

Status IdempotencyStore::Clear() {
    std::lock_guard lock(mu_);
    accounts_.clear();
    ++generation_;
    settled_.notify_all();
    return Ok();
}

}  // namespace tellam::controller
