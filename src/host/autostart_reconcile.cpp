/*
 * Carries the two start-up settings over to the system's autostart entry; the overloads taking an
 * App only fetch its Autostart and forward, so the rules live in the others.
 */
#include "host/autostart_reconcile.h"

namespace tellam::host {

Status ApplyAutostart(platform::shell::App& app, bool autostart, bool minimised) {
    return ApplyAutostart(app.GetAutostart(), autostart, minimised);
}

Status ApplyAutostart(platform::autostart::Autostart& entry, bool autostart, bool minimised) {
    // With autostart off the second flag is forced to false, so (false, true) reaches Apply as
    // (false, false).
    return entry.Apply(autostart, autostart && minimised);
}

void ReconcileAutostart(platform::shell::App& app, const infra::config::Config& cfg, const infra::logger::Logger& log) {
    ReconcileAutostart(app.GetAutostart(), cfg, log);
}

void ReconcileAutostart(platform::autostart::Autostart& entry, const infra::config::Config& cfg, const infra::logger::Logger& log) {
    bool autostart = cfg.GetBool(kAutostartConfigKey);
    bool minimised = autostart && cfg.GetBool(kAutostartMinimizeConfigKey);
    Status st = ApplyAutostart(entry, autostart, minimised);
    if (!st && !st.error().Is(platform::autostart::ErrUnsupported)) {
        log.Error("reconcile autostart failed", {{"error", st.error()}});
    }
}

}  // namespace tellam::host
