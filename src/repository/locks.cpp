/*
 * Function-local statics build each mutex once, thread-safely, on first use.
 */
#include "repository/locks.h"

namespace tellam::repository {

std::mutex& TimedSettleMu() {
    static std::mutex mu;
    return mu;
}

std::mutex& GiftGrantMu() {
    static std::mutex mu;
    return mu;
}

}  // namespace tellam::repository
