#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "infra/config/config.h"

namespace tellam::infra::config {

// `value` moved into the closed range [lowest, highest].
int64_t ClampInt(int64_t value, int64_t lowest, int64_t highest);

// After-sale windows: whole hours from 1 to 720; anything else gives the
// fallback (24 for cancelling, 48 for refunding).
int64_t NormalizeAftersaleWindowHours(int64_t hours, int64_t fallback);
int64_t AftersaleCancelWindowHours(const Config& cfg);
std::chrono::hours AftersaleCancelWindow(const Config& cfg);
int64_t AftersaleRefundWindowHours(const Config& cfg);
std::chrono::hours AftersaleRefundWindow(const Config& cfg);

// The voice announcement settings as the speaker uses them.
struct SpeechConfig {
    bool Enabled = false;
    std::string VoiceID;
    int Rate = 0;     // -10 to 10
    int Volume = 0;   // 0 to 100
    bool OnRecharge = false;
    bool OnCheckout = false;
};

int NormalizeSpeechRate(int64_t rate);
int NormalizeSpeechVolume(int64_t volume);
// Without a store: full volume, everything else off or empty.
SpeechConfig Speech(const Config* cfg);

bool TimesCardReminderEnabled(const Config& cfg);
// Days before expiry that a count card reminder is raised, 0 to 365.
int64_t NormalizeTimesCardAdvanceDays(int64_t days);
int64_t TimesCardReminderAdvanceDays(const Config& cfg);

}  // namespace tellam::infra::config
