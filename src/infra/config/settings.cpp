/*
 * Turns stored settings into values within fixed limits, so a number edited by hand cannot reach
 * callers out of range. Readers fetch a typed key from Config and pass numbers through a Normalize
 * function. After-sale windows out of range are replaced by a fallback, while speech and reminder
 * numbers move to the nearest limit. Nothing is cached here, so each call asks the store again.
 */
#include "infra/config/settings.h"

#include <algorithm>

namespace tellam::infra::config {
namespace {

constexpr int64_t kAftersaleMaxHours = 720;
// These repeat the defaults in the settings table, so change both together.
constexpr int64_t kCancelFallbackHours = 24;
constexpr int64_t kRefundFallbackHours = 48;

std::string TrimBlanks(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n\f\v");
    // For " a b " the ends are 1 and 3, so three characters remain and the inner blank stays.
    return s.substr(b, e - b + 1);
}

}  // namespace

int64_t ClampInt(int64_t value, int64_t lowest, int64_t highest) {
    return std::min(std::max(value, lowest), highest);
}

int64_t NormalizeAftersaleWindowHours(int64_t hours, int64_t fallback) {
    // With a fallback of 48, 721 gives 48 and not 720.
    return hours >= 1 && hours <= kAftersaleMaxHours ? hours : fallback;
}

int64_t AftersaleCancelWindowHours(const Config& cfg) {
    return NormalizeAftersaleWindowHours(cfg.Get(infra::config::keys::AftersaleCancelWindowHours), kCancelFallbackHours);
}

std::chrono::hours AftersaleCancelWindow(const Config& cfg) {
    return std::chrono::hours(AftersaleCancelWindowHours(cfg));
}

int64_t AftersaleRefundWindowHours(const Config& cfg) {
    return NormalizeAftersaleWindowHours(cfg.Get(infra::config::keys::AftersaleRefundWindowHours), kRefundFallbackHours);
}

std::chrono::hours AftersaleRefundWindow(const Config& cfg) {
    return std::chrono::hours(AftersaleRefundWindowHours(cfg));
}

// Clamping comes before the cast, so narrowing to int cannot lose digits.
int NormalizeSpeechRate(int64_t rate) { return static_cast<int>(ClampInt(rate, -10, 10)); }

int NormalizeSpeechVolume(int64_t volume) { return static_cast<int>(ClampInt(volume, 0, 100)); }

SpeechConfig Speech(const Config* cfg) {
    SpeechConfig out;
    if (cfg == nullptr) {
        // The struct starts at volume 0, which would be silent.
        out.Volume = 100;
        return out;
    }
    out.Enabled = cfg->Get(infra::config::keys::SpeechEnabled);
    out.VoiceID = TrimBlanks(cfg->Get(infra::config::keys::SpeechVoice));
    out.Rate = NormalizeSpeechRate(cfg->Get(infra::config::keys::SpeechRate));
    out.Volume = NormalizeSpeechVolume(cfg->Get(infra::config::keys::SpeechVolume));
    out.OnRecharge = cfg->Get(infra::config::keys::SpeechOnRecharge);
    out.OnCheckout = cfg->Get(infra::config::keys::SpeechOnCheckout);
    return out;
}

bool TimesCardReminderEnabled(const Config& cfg) { return cfg.Get(infra::config::keys::ReminderTimesCardEnabled); }

int64_t NormalizeTimesCardAdvanceDays(int64_t days) { return ClampInt(days, 0, 365); }

int64_t TimesCardReminderAdvanceDays(const Config& cfg) {
    return NormalizeTimesCardAdvanceDays(cfg.Get(infra::config::keys::ReminderTimesCardAdvanceDays));
}

}  // namespace tellam::infra::config
