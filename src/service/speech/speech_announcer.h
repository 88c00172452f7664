#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "infra/config/config.h"
#include "infra/speech/speaker.h"
#include "service/bill/bill_records.h"

namespace tellam::service {

// An amount of fen as the announcements read it: yuan with at most two
// decimals, trailing zeros and a bare point left off ("99.9", "0.05", "200");
// "0" for nothing.
std::string SpeechYuan(int64_t fen);

// Turns a finished desktop checkout or recharge into one short sentence for
// the speaker. Its switches are read at every call; the master switch is the
// speaker's. Never fails and never waits for the speech.
class SpeechAnnouncer {
public:
    SpeechAnnouncer(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<infra::speech::Speaker> speaker)
        : cfg_(std::move(cfg)), speaker_(std::move(speaker)) {}

    // The recharged amount, without the gift.
    void NotifyRecharge(int64_t amountFen) const;
    // The bill's paid amount.
    void NotifyCheckout(CheckoutKind kind, int64_t paidFen) const;

private:
    std::shared_ptr<infra::config::Config> cfg_;
    std::shared_ptr<infra::speech::Speaker> speaker_;
};

std::shared_ptr<SpeechAnnouncer> NewSpeechAnnouncer(std::shared_ptr<infra::config::Config> cfg,
                                                    std::shared_ptr<infra::speech::Speaker> speaker);

}  // namespace tellam::service
