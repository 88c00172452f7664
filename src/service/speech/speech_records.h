#pragma once

// The voice switches and this machine's voice as the settings window reads
// them, declared once; the switches are also what it saves.

#include "infra/validator/schema.h"

namespace tellam::service {

// The three switches the settings page changes; voice, rate and volume stay
// settings of the file and the environment.
struct SpeechSettings {
    bool Enabled = false;
    bool OnRecharge = false;
    bool OnCheckout = false;

    bool operator==(const SpeechSettings&) const = default;

    static constexpr auto Schema() {
        using R = SpeechSettings;
        namespace v = infra::validator;
        return v::Record<R>("SpeechSettings", v::Field("Enabled", &R::Enabled, "enabled"),
                            v::Field("OnRecharge", &R::OnRecharge, "onRecharge"),
                            v::Field("OnCheckout", &R::OnCheckout, "onCheckout"));
    }
};

struct SpeechState {
    bool Supported = false;
    bool Available = false;

    bool operator==(const SpeechState&) const = default;

    static constexpr auto Schema() {
        using R = SpeechState;
        namespace v = infra::validator;
        return v::Record<R>("SpeechState", v::Field("Supported", &R::Supported, "supported"),
                            v::Field("Available", &R::Available, "available"));
    }
};

}  // namespace tellam::service
