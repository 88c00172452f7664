#include "controller/mobile/login_limiter.h"

namespace tellam::controller {

bool LoginLimiter::Reserve(const std::string& key) {
    std::lock_guard lock(mu_);
    const auto now = clock_.Now();
    // Windows that ended are dropped as the map is used, so that addresses
    // and names tried once do not pile up for the life of the program.
    std::erase_if(byKey_, [&](const auto& kv) { return kv.second.resetAt < now; });
    auto [it, fresh] = byKey_.try_emplace(key, Attempts{0, now + kWindow});
    if (!fresh && it->second.count >= kMaxFailures) return false;
    ++it->second.count;
    return true;
}

void LoginLimiter::Reset(const std::string& key) {
    std::lock_guard lock(mu_);
    byKey_.erase(key);
}

}  // namespace tellam::controller
