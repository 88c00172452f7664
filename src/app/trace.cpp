/*
 * Collects entries under a lock and, once Echo was called, also prints new ones with their time.
 */
#include "app/trace.h"

#include <cstdio>

namespace tellam::app {

void Trace::Add(std::string entry) {
    std::lock_guard lock(mu_);
    if (echo_) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begun_).count();
        // Has to come before the move below, which gives the text away.
        std::fprintf(stderr, "tellam trace %8.1f %s\n", ms, entry.c_str());
    }
    entries_.push_back(std::move(entry));
}

std::vector<std::string> Trace::Entries() const {
    std::lock_guard lock(mu_);
    return entries_;
}

void Trace::Echo() {
    std::lock_guard lock(mu_);
    echo_ = true;
}

}  // namespace tellam::app
