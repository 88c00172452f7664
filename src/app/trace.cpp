#include "app/trace.h"

namespace tellam::app {

void Trace::Add(std::string entry) {
    std::lock_guard lock(mu_);
    entries_.push_back(std::move(entry));
}

std::vector<std::string> Trace::Entries() const {
    std::lock_guard lock(mu_);
    return entries_;
}

}  // namespace tellam::app
