#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pagewell/child.h"
#include "pagewell/records.h"

namespace tellam::pagewell {

// "word" or "excel".
using engineKind = std::string;

// A failure of the office side, with the texts of the result record. `Err`
// is the text of the underlying failure, empty when there is none.
struct engineError {
    std::string Code;
    std::string Stage;
    std::string Message;
    std::string Detail;
    std::string Err;

    std::string Text() const { return Err.empty() ? Message : Message + ": " + Err; }
};

// One office engine, ready for one conversion.
class engineHandle {
public:
    virtual ~engineHandle() = default;
    // Ends what the engine started and removes what it made.
    virtual void Close() = 0;
    // Converts `input` to the PDF `output`. The engine calls `converting`
    // once, when what comes before the conversion itself (the refusals, the
    // office program's version) is done and the conversion is about to
    // start, so that the conversion's time budget starts there: a version
    // query slowed by a busy machine must not eat into it.
    virtual std::optional<engineError> Convert(const std::string& input, const std::string& output,
                                               const std::function<void()>& converting) = 0;
    virtual std::string DisplayName() const = 0;
    // Ends the engine's own processes at once and removes its folders; safe
    // from another thread while Convert runs (the watchdog calls it).
    virtual void Kill() = 0;
    // Passes `sig` on to the engine's own processes (SIGTERM or SIGINT that
    // pagewell received), and tells whether they are gone.
    virtual void Forward(int sig) = 0;
    virtual bool Ended() = 0;
    // The engine identifier: family, "-", kind ("lo-word").
    virtual std::string Name() const = 0;
    virtual std::string Version() const = 0;
};

// The engine for `kind` under the option `engine` ("auto", "ms-office",
// "wps"). Only LibreOffice converts here, and only "auto" chooses it.
std::variant<std::unique_ptr<engineHandle>, engineError> newEngine(const engineKind& kind, const std::string& engine);

// An opening failure as the record reports it: a password or encryption
// named in `text` makes it "office_encrypted".
engineError mapOpenError(const std::string& text, const std::string& stage);

// The rows of `probe`: the Windows automation classes (never registered
// here), then LibreOffice for word and excel.
std::vector<engineProbe> probeEngines(bool quick);

}  // namespace tellam::pagewell
