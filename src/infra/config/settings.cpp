#include "infra/config/settings.h"

#include <algorithm>

namespace tellam::infra::config {
namespace {

constexpr int64_t kAftersaleMaxHours = 720;
constexpr int64_t kCancelFallbackHours = 24;
constexpr int64_t kRefundFallbackHours = 48;

std::string TrimBlanks(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(b, e - b + 1);
}

}  // namespace

int64_t ClampInt(int64_t value, int64_t lowest, int64_t highest) {
    return std::min(std::max(value, lowest), highest);
}

int64_t NormalizeAftersaleWindowHours(int64_t hours, int64_t fallback) {
    return hours >= 1 && hours <= kAftersaleMaxHours ? hours : fallback;
}

int64_t AftersaleCancelWindowHours(const Config& cfg) {
    return NormalizeAftersaleWindowHours(cfg.GetInt("aftersale.cancelWindowHours"), kCancelFallbackHours);
}

std::chrono::hours AftersaleCancelWindow(const Config& cfg) {
    return std::chrono::hours(AftersaleCancelWindowHours(cfg));
}

int64_t AftersaleRefundWindowHours(const Config& cfg) {
    return NormalizeAftersaleWindowHours(cfg.GetInt("aftersale.refundWindowHours"), kRefundFallbackHours);
}

std::chrono::hours AftersaleRefundWindow(const Config& cfg) {
    return std::chrono::hours(AftersaleRefundWindowHours(cfg));
}

int NormalizeSpeechRate(int64_t rate) { return static_cast<int>(ClampInt(rate, -10, 10)); }

int NormalizeSpeechVolume(int64_t volume) { return static_cast<int>(ClampInt(volume, 0, 100)); }

SpeechConfig Speech(const Config* cfg) {
    SpeechConfig out;
    if (cfg == nullptr) {
        out.Volume = 100;
        return out;
    }
    out.Enabled = cfg->GetBool("speech.enabled");
    out.VoiceID = TrimBlanks(cfg->GetString("speech.voice"));
    out.Rate = NormalizeSpeechRate(cfg->GetInt("speech.rate"));
    out.Volume = NormalizeSpeechVolume(cfg->GetInt("speech.volume"));
    out.OnRecharge = cfg->GetBool("speech.onRecharge");
    out.OnCheckout = cfg->GetBool("speech.onCheckout");
    return out;
}

bool TimesCardReminderEnabled(const Config& cfg) { return cfg.GetBool("reminder.timesCard.enabled"); }

int64_t NormalizeTimesCardAdvanceDays(int64_t days) { return ClampInt(days, 0, 365); }

int64_t TimesCardReminderAdvanceDays(const Config& cfg) {
    return NormalizeTimesCardAdvanceDays(cfg.GetInt("reminder.timesCard.advanceDays"));
}

}  // namespace tellam::infra::config
