#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "base/clock.h"

namespace tellam::controller {

// Password logins of the phones, per phone address and user name: five
// failures within 300 seconds of the first one block that key until the
// window ends. An attempt takes its place before the password is checked, so
// that attempts made at once cannot all pass the count together; a failed
// attempt keeps its place, a successful login clears the key.
class LoginLimiter {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr auto kWindow = std::chrono::seconds(300);

    explicit LoginLimiter(const base::Clock& clock) : clock_(clock) {}

    // Takes a place for one attempt; false when the key is blocked.
    bool Reserve(const std::string& key);
    // After a successful login: the key starts afresh.
    void Reset(const std::string& key);

private:
    struct Attempts {
        int count = 0;
        std::chrono::system_clock::time_point resetAt{};
    };

    const base::Clock& clock_;
    std::mutex mu_;
    std::map<std::string, Attempts> byKey_;
};

}  // namespace tellam::controller
