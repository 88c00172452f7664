#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace tellam::infra::docproc {

// What a successful conversion reports about the engine that did it. An
// engine identifier begins with "ms-" for Microsoft Office, "wps-" for WPS
// and "lo-" for LibreOffice.
struct ConversionResult {
    std::string Engine;
    std::string EngineName;
    std::string EngineVersion;
};

// One row of the converter's engine probe.
struct EngineStatus {
    std::string Kind;  // "word" or "excel"
    std::string Engine;
    std::string ProgID;
    bool Available = false;
    std::string Name;
    std::string Version;
    std::string Error;
};

// How deep a probe looks: Quick only asks which engines are installed, Full
// starts each of them.
enum class ProbeMode { Full, Quick };

// Turns Word and Excel documents into PDF (the conversion program's client
// implements it). Convert fails, as a rule, with a ConversionError payload;
// the end of `ctx` and any other failure are accepted too. On success it has
// left a PDF at `output`.
class Converter {
public:
    virtual ~Converter() = default;

    [[nodiscard]] virtual Result<ConversionResult> Convert(const base::Context& ctx, const std::filesystem::path& input,
                                                           const std::filesystem::path& output) = 0;
    // The path of the conversion program.
    [[nodiscard]] virtual Result<std::filesystem::path> Executable() = 0;
    [[nodiscard]] virtual Result<std::vector<EngineStatus>> Probe(const base::Context& ctx, ProbeMode mode) = 0;
};

}  // namespace tellam::infra::docproc
