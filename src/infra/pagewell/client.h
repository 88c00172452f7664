#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "infra/config/config.h"
#include "infra/docproc/converter.h"
#include "platform/process/runner.h"

// The bridge to the office conversion program, pagewell: it finds the
// program, runs it as a child process under a deadline and reads the one JSON
// record it answers with, falling back to its exit code.
namespace tellam::infra::pagewell {

// Runs a program and collects its output (the process runner, or a stand-in).
using runner = std::function<platform::process::RunOutcome(const base::Context&, const std::filesystem::path&,
                                                           const std::vector<std::string>&)>;
// The path of the running main program.
using executableFn = std::function<Result<std::filesystem::path>()>;

class Client final : public docproc::Converter {
public:
    // `cfg` may be null (every setting then takes its default); it is read at
    // every call, so a changed setting applies to the next conversion.
    Client(std::shared_ptr<config::Config> cfg, runner run, executableFn executable);

    [[nodiscard]] Result<docproc::ConversionResult> Convert(const base::Context& ctx, const std::filesystem::path& input,
                                                            const std::filesystem::path& output) override;
    [[nodiscard]] Result<std::filesystem::path> Executable() override;
    [[nodiscard]] Result<std::vector<docproc::EngineStatus>> Probe(const base::Context& ctx,
                                                                   docproc::ProbeMode mode) override;

private:
    std::string configuredPath() const;
    std::string enginePreference() const;
    std::chrono::seconds timeout() const;

    std::shared_ptr<config::Config> cfg_;
    runner run_;
    executableFn executable_;
};

// A client on the real process runner and this program's own path.
std::shared_ptr<Client> NewClient(std::shared_ptr<config::Config> cfg);

// The parts of reading an answer, apart for their tests.
std::string normalizeCode(std::string_view code);
// The last line of the error output, at most 160 bytes of it.
std::string tailDetail(std::string_view stderrText);

}  // namespace tellam::infra::pagewell
