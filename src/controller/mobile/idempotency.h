#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "platform/http/http.h"

namespace tellam::controller {

inline constexpr std::string_view kIdempotencyHeader = "Idempotency-Key";
inline constexpr std::chrono::hours kIdempotencyLife{24};
inline constexpr std::size_t kIdempotencyPerAccount = 200;

// 8 to 64 characters of A-Z, a-z, 0-9, "_" and "-".
bool ValidIdempotencyKey(std::string_view key);

// The phone's money routes under a key the page sends with each confirmed
// action: shop Wi-Fi may lose the answer after the money was booked, and
// the operator pressing again must get that answer, not a second booking.
// Only completed bookings (2xx) are kept, in memory, per account and key,
// bound to what was asked; a refusal or failure keeps nothing, so a retry
// after its cause is fixed books normally.
class IdempotencyStore {
public:
    // What the key was first used for: the route, the path's member id and
    // the SHA-256 of the body.
    struct Binding {
        std::string route;
        uint64_t memberID = 0;
        std::string bodySha256;
        bool operator==(const Binding&) const = default;
    };
    enum class Outcome {
        Ran,       // the booking ran now
        Replayed,  // the kept answer was written
        Reused,    // the key belongs to another request; nothing was written
    };
    using Booking = std::function<void(platform::http::Response&)>;

    // `clock` must outlive the store.
    explicit IdempotencyStore(const base::Clock& clock, std::size_t perAccount = kIdempotencyPerAccount);

    // Runs `book` into `resp` unless the key already has an answer for the
    // same binding, which is then written instead. A repeat that arrives
    // while the first still runs waits for it, and runs itself when the
    // first kept nothing.
    Outcome Run(uint64_t accountID, const std::string& key, const Binding& binding, const Booking& book,
                platform::http::Response& resp);

    // Forgets every kept answer (a restored database may hold none of them).
    [[nodiscard]] Status Clear();

    // How many repeats wait for a first attempt now (for tests).
    std::size_t Waiting() const;

private:
    struct Entry {
        Binding binding;
        bool done = false;
        int status = 0;
        std::string contentType;
        std::string body;
        base::Clock::TimePoint keptAt{};
        uint64_t order = 0;  // age among the account's answers
    };
    using Entries = std::map<std::string, Entry, std::less<>>;

    void DropExpired(base::Clock::TimePoint now);
    void Keep(uint64_t accountID, const std::string& key, const platform::http::Response& resp);

    const base::Clock& clock_;
    const std::size_t perAccount_;
    mutable std::mutex mu_;
    std::condition_variable settled_;
    std::size_t waiting_ = 0;
    std::map<uint64_t, Entries> accounts_;
    uint64_t nextOrder_ = 0;
    uint64_t generation_ = 0;  // bumped by Clear, so a booking that ran across it keeps nothing
};

}  // namespace tellam::controller
