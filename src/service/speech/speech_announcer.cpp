/*
 * Builds the sentence for a recharge or a checkout and hands it to the speaker. Both notifications
 * first need the configuration and the speaker, then the switch for their event, and SpeechYuan
 * supplies the amount as text.
 */
#include "service/speech/speech_announcer.h"

#include <fmt/format.h>

#include "infra/config/keys.h"

namespace tellam::service {

namespace keys = infra::config::keys;

std::string SpeechYuan(int64_t fen) {
    // Whole numbers only: the magnitude as unsigned, so that the lowest
    // int64_t has one too.
    const bool negative = fen < 0;
    // Unsigned subtraction wraps instead of overflowing, so INT64_MIN yields 9223372036854775808.
    const uint64_t abs = negative ? uint64_t(0) - static_cast<uint64_t>(fen) : static_cast<uint64_t>(fen);
    // The two decimals are always written, so the point stops the zero trimming: 20000 goes
    // "200.00", "200.", "200", and 5 stays "0.05".
    std::string out = fmt::format("{}{}.{:02}", negative ? "-" : "", abs / 100, abs % 100);
    while (out.ends_with('0')) out.pop_back();
    while (out.ends_with('.')) out.pop_back();
    if (out.empty() || out == "-") return "0";
    return out;
}

void SpeechAnnouncer::NotifyRecharge(int64_t amountFen) const {
    if (!cfg_ || !speaker_) return;
    if (!cfg_->Get(keys::SpeechOnRecharge)) return;
    speaker_->Speak("充值成功，" + SpeechYuan(amountFen) + " 元");
}

void SpeechAnnouncer::NotifyCheckout(CheckoutKind kind, int64_t paidFen) const {
    if (!cfg_ || !speaker_) return;
    if (!cfg_->Get(keys::SpeechOnCheckout)) return;
    // A count-card checkout is announced without an amount, so paidFen is ignored.
    if (kind == CheckoutKind::TimesCard) {
        speaker_->Speak("计次卡结账成功");
        return;
    }
    speaker_->Speak("收款成功，" + SpeechYuan(paidFen) + " 元");
}

std::shared_ptr<SpeechAnnouncer> NewSpeechAnnouncer(std::shared_ptr<infra::config::Config> cfg,
                                                    std::shared_ptr<infra::speech::Speaker> speaker) {
    return std::make_shared<SpeechAnnouncer>(std::move(cfg), std::move(speaker));
}

}  // namespace tellam::service
