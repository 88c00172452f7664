// tellam: membership and till program for small shops.
#include <arpa/inet.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "base/clock.h"
#include "base/time_text.h"
#include "host/foreground/presenter.h"
#include "infra/sysinfo/paths.h"
#include "platform/desktop/x11_window_system.h"
#include "platform/shell/backend_module.h"
#include "platform/shell/headless/headless_backend.h"
#include "platform/tts/espeak_backend.h"
#include "platform/tts/recording_backend.h"
#include "tellam/build_info.h"

namespace {

namespace shell = tellam::platform::shell;
namespace tts = tellam::platform::tts;

// The window shell without a display: for tests and for driving the pages
// from a browser. "--bridge=127.0.0.1:PORT" serves the pages and the bridge
// there (port 0: any free one) and writes the address and token to
// "bridge.json" in the data folder. "--test-dialogs" lets the bridge's
// token holder script the answers of the file dialogs, for tests that drive
// the running program's exports and imports; nothing else turns it on.
// "--test-clock=RFC3339" stops the headless program's clock at that instant,
// so that two runs over different engines stamp their records alike and
// their answers can be compared byte for byte; a program with a window
// ignores it, so a shop's till always keeps the real time.
// "--test-update-pace=SECONDS" makes the headless program's update schedule
// (first delay, minimum gap after the last check, interval) that short, so
// that a test sees its automatic checks within seconds.
// "--trace-startup" writes each step of the start with its time (in ms
// since the build began) to standard error.
// "--test-lan-address=IPv4" is the address the headless program's phone web
// server shows phones, whatever the machine's interfaces (a test machine may
// have none); a program with a window ignores it.
struct Launch {
    bool headless = false;
    bool bridge = false;
    std::string bridgeHost;
    int bridgePort = 0;
    // Test aid: the bridge takes answers for the file dialogs.
    bool testDialogs = false;
    // Test aid: the headless program's fixed "now".
    std::optional<std::chrono::system_clock::time_point> testClock;
    // Test aid: the headless program's update schedule in seconds.
    std::optional<std::chrono::milliseconds> testUpdatePace;
    // Test aid: the phone web server's LAN address.
    std::string testLanAddress;
    // Development aid: the start's trace on standard error.
    bool traceStartup = false;
};

bool ParseBridge(std::string_view value, Launch& out) {
    size_t colon = value.rfind(':');
    if (colon == std::string_view::npos) return false;
    std::string_view port = value.substr(colon + 1);
    int p = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
    if (ec != std::errc() || end != port.data() + port.size() || p < 0 || p > 65535) return false;
    out.bridge = true;
    out.bridgeHost = std::string(value.substr(0, colon));
    out.bridgePort = p;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Launch launch;
    for (const std::string& a : args) {
        if (a == "--version") {
            std::printf("tellam %s\n", tellam::build::kVersion);
            return tellam::app::kExitOk;
        }
        if (a == "--headless") launch.headless = true;
        if (a == "--trace-startup") launch.traceStartup = true;
        if (a == "--test-dialogs") launch.testDialogs = true;
        if (a.starts_with("--test-clock=")) {
            launch.testClock = tellam::base::ParseTimeTextStrict(std::string_view(a).substr(13));
            if (!launch.testClock) {
                std::fprintf(stderr, "tellam: --test-clock 需要 RFC 3339 时间，例如 --test-clock=2026-03-02T10:00:00+08:00\n");
                return tellam::app::kExitFailed;
            }
        }
        if (a.starts_with("--test-update-pace=")) {
            std::string_view v = std::string_view(a).substr(19);
            int secs = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), secs);
            if (ec != std::errc() || end != v.data() + v.size() || secs < 1 || secs > 3600) {
                std::fprintf(stderr, "tellam: --test-update-pace 需要 1 到 3600 之间的秒数\n");
                return tellam::app::kExitFailed;
            }
            launch.testUpdatePace = std::chrono::seconds(secs);
        }
        if (a.starts_with("--test-lan-address=")) {
            launch.testLanAddress = a.substr(19);
            in_addr parsed{};
            if (::inet_pton(AF_INET, launch.testLanAddress.c_str(), &parsed) != 1) {
                std::fprintf(stderr, "tellam: --test-lan-address 需要 IPv4 地址，例如 --test-lan-address=192.168.1.20\n");
                return tellam::app::kExitFailed;
            }
        }
        if (a.starts_with("--bridge=")) {
            if (!ParseBridge(std::string_view(a).substr(9), launch)) {
                std::fprintf(stderr, "tellam: --bridge 需要 地址:端口，例如 --bridge=127.0.0.1:0\n");
                return tellam::app::kExitFailed;
            }
            launch.headless = true;
        }
    }

    tellam::app::Options opts;
    opts.args = args;
    opts.traceStartup = launch.traceStartup;
    if (launch.headless) {
        if (launch.testClock) {
            // Outlives the run, as the options ask of a clock.
            static const tellam::base::FakeClock fixed(*launch.testClock);
            opts.clock = &fixed;
        }
        opts.updaterPace = launch.testUpdatePace;
        opts.lanAddress = launch.testLanAddress;
        opts.backend = [launch]() -> tellam::Result<std::unique_ptr<shell::Backend>> {
            shell::headless::HeadlessOptions h;
            h.serveHttp = launch.bridge;
            h.scriptedDialogs = launch.testDialogs;
            h.http.host = launch.bridgeHost.empty() ? "127.0.0.1" : launch.bridgeHost;
            h.http.port = launch.bridgePort;
            h.http.infoFile = tellam::infra::sysinfo::DataDir() / "bridge.json";
            return std::unique_ptr<shell::Backend>(std::make_unique<shell::headless::HeadlessBackend>(h));
        };
        // No sound without a display: what would be spoken goes, one line a
        // text, to "spoken.txt" in the data folder, and each text takes about
        // as long as a spoken announcement does.
        opts.speechBackend = [](tts::WarnFn warn) -> tellam::Result<std::unique_ptr<tts::Backend>> {
            tts::Recording::Settings r;
            r.lineFile = tellam::infra::sysinfo::DataDir() / "spoken.txt";
            r.speakingTime = std::chrono::seconds(2);
            return tts::NewRecordingBackend(std::make_shared<tts::Recording>(std::move(r)), std::move(warn));
        };
    } else {
        opts.speechBackend = [](tts::WarnFn warn) { return tts::OpenEspeakBackend(std::move(warn)); };
        // GTK and WebKit come from their module, loaded only here.
        opts.backend = [] { return shell::LoadGtkBackend(); };
        opts.loginFirst = true;
        opts.presenter = []() -> std::shared_ptr<tellam::host::foreground::Presenter> {
            std::shared_ptr<tellam::platform::desktop::WindowSystem> ws = tellam::platform::desktop::NewX11WindowSystem();
            if (!ws) return nullptr;
            return tellam::host::foreground::NewPresenter(std::move(ws));
        };
    }
    return tellam::app::Main(std::move(opts));
}
