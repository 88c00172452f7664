/*
 * Wires the voice output: one speaker, built from the configuration, the log and a way to open an
 * engine, stands under both the announcer and the settings service. The bound controller sits on
 * the settings service, while the announcer is fetched directly by other areas such as the
 * recharge wiring. Bind belongs to start-up and ties the speaker to the container's stop steps.
 */
#include "app/wire_speech.h"

#include "app/wire_admin.h"
#include "app/wire_core.h"
#include "controller/speech/speech_controller.h"
#include "infra/speech/speaker.h"
#include "platform/tts/recording_backend.h"
#include "service/speech/speech_announcer.h"
#include "service/speech/speech_settings.h"

namespace tellam::app {

Result<std::shared_ptr<infra::speech::Speaker>> SpeechArea::Speaker() {
    return speaker_.Get(c_.TraceLog(), "speech.New", [this]() -> Result<std::shared_ptr<infra::speech::Speaker>> {
        CoreArea& core = c_.Area<CoreArea>();
        auto cfg = TL_TRY(core.Config());
        auto log = TL_TRY(core.Logger());
        // Copied out of the options, and copied again into the opener with warn, so the opener
        // stays usable after this builder has returned.
        auto backend = c_.StartOptions().speechBackend;
        platform::tts::WarnFn warn = infra::speech::WarnInto(log);
        infra::speech::OpenFn open = [backend, warn]() -> Result<std::unique_ptr<platform::tts::Backend>> {
            // An engine named in the start options wins; without one, each call of the opener
            // makes a fresh, empty recording.
            if (backend) return backend(warn);
            // A run that names no engine speaks into a recording.
            return platform::tts::NewRecordingBackend(std::make_shared<platform::tts::Recording>(), warn);
        };
        return infra::speech::New(cfg, log, std::move(open));
    });
}

Result<std::shared_ptr<service::SpeechAnnouncer>> SpeechArea::Announcer() {
    return announcer_.Get(c_.TraceLog(), "SpeechAnnouncer",
                          [this]() -> Result<std::shared_ptr<service::SpeechAnnouncer>> {
                              auto cfg = TL_TRY(c_.Area<CoreArea>().Config());
                              // Goes through the same slot as Settings below, so the announcer and
                              // the settings screen are meant to act on one speaker.
                              return service::NewSpeechAnnouncer(cfg, TL_TRY(Speaker()));
                          });
}

Result<std::shared_ptr<service::SpeechSettingsService>> SpeechArea::Settings() {
    return settings_.Get(c_.TraceLog(), "SpeechSettingsService",
                         [this]() -> Result<std::shared_ptr<service::SpeechSettingsService>> {
                             CoreArea& core = c_.Area<CoreArea>();
                             auto cfg = TL_TRY(core.Config());
                             auto log = TL_TRY(core.Logger());
                             return service::NewSpeechSettingsService(cfg, log, TL_TRY(Speaker()));
                         });
}

Result<std::shared_ptr<controller::SpeechController>> SpeechArea::Controller() {
    return controller_.Get(c_.TraceLog(), "Speech",
                           [this]() -> Result<std::shared_ptr<controller::SpeechController>> {
                               auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                               return controller::NewSpeech(TL_TRY(Settings()), guard);
                           });
}

// If the speaker cannot be built, its error is returned and no stop step is registered.
Status SpeechArea::Bind() {
    auto speaker = TL_TRY(Speaker());
    // The namespace is needed, because plain Bind inside this class means this method. The lambda
    // passes name and step on to the container, so the speech code needs no knowledge of it.
    infra::speech::Bind([this](std::string name, std::function<void()> step) { c_.RegisterStop(std::move(name), std::move(step)); },
                        speaker);
    return Ok();
}

controller::ServiceProvider SpeechArea::SpeechProvider() {
    return controller::ProvideService<controller::SpeechController>(
        "Speech", [this] { return Controller(); }, controller::BindSpeech);
}

}  // namespace tellam::app
