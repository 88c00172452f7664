#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class SpeechController;
}
namespace tellam::infra::speech {
class Speaker;
}
namespace tellam::service {
class SpeechAnnouncer;
class SpeechSettingsService;
}

namespace tellam::app {

// Voice announcements: the speaker with its worker, the announcer the
// checkout and the recharge hand their results to, and the bound service
// "Speech" of the settings window.
class SpeechArea final : public AreaBase {
public:
    explicit SpeechArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<infra::speech::Speaker>> Speaker();
    [[nodiscard]] Result<std::shared_ptr<service::SpeechAnnouncer>> Announcer();
    [[nodiscard]] Result<std::shared_ptr<service::SpeechSettingsService>> Settings();
    [[nodiscard]] Result<std::shared_ptr<controller::SpeechController>> Controller();

    // Start-up call "speech.Bind": makes the speaker and registers its stop
    // step, the first registered and so the last to run.
    [[nodiscard]] Status Bind();

    // Bound service "Speech".
    controller::ServiceProvider SpeechProvider();

private:
    Container& c_;
    Lazy<infra::speech::Speaker> speaker_;
    Lazy<service::SpeechAnnouncer> announcer_;
    Lazy<service::SpeechSettingsService> settings_;
    Lazy<controller::SpeechController> controller_;
};

}  // namespace tellam::app
