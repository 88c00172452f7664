#include "pagewell/cli.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "pagewell/duration.h"
#include "pagewell/extension.h"
#include "pagewell/records.h"
#include "pagewell/watchdog.h"

#ifndef TELLAM_VERSION
#define TELLAM_VERSION ""
#endif

namespace tellam::pagewell {

const char* const kUsage =
    "pagewell - Office 转 PDF 助手\n"
    "\n"
    "  pagewell convert --input <绝对路径> --output <绝对路径> [--kind word|excel]\n"
    "                     [--engine auto|ms-office|wps] [--timeout 60]\n"
    "  pagewell probe [--quick]\n"
    "  pagewell version\n";

namespace {

constexpr auto kMaxTimeout = std::chrono::seconds(1800);
// What the steps before a conversion (the office program's answer to
// --version above all) may take at least, however short the conversion's
// own budget: on a busy machine a start alone can take seconds.
constexpr auto kMinBeforeConversion = std::chrono::seconds(60);

void WriteStderr(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// The one answer of a run. The main flow, the watchdog and the signal
// handler all go through it, so exactly one record is written, and whoever
// wrote it decides the exit: once the watchdog has written the time-out
// record, the main flow writes nothing more and never exits on its own.
class Gate {
public:
    // Writes the record unless one was written; whether this one was.
    bool Answer(const std::string& json) {
        std::lock_guard lock(mu_);
        if (finished_) return false;
        finished_ = true;
        writeJSON(json);
        return true;
    }

    // Runs `end` with the gate closed for good, telling it whether no
    // answer was written before; `end` either ends the process or returns
    // and leaves the run to the one who answered.
    template <class F>
    void EndWith(F&& end) {
        std::lock_guard lock(mu_);
        const bool first = !finished_;
        finished_ = true;
        end(first, current_);
    }

    void SetEngine(engineHandle* e) {
        std::lock_guard lock(mu_);
        current_ = e;
    }

private:
    std::mutex mu_;
    bool finished_ = false;
    engineHandle* current_ = nullptr;
};

Gate& TheGate() {
    static Gate* g = new Gate();  // lives until the process ends, for the other threads
    return *g;
}

// Answers a run, or, when the watchdog or a signal got there first, waits for
// it to end the process.
int Answer(const convertResult& r, int code) {
    if (!TheGate().Answer(toJSON(r))) {
        for (;;) ::pause();
    }
    return code;
}

int ExitFor(const std::string& code) {
    if (code == "office_timeout") return 6;
    if (code == "office_encrypted") return 4;
    if (code == "office_engine_missing") return 3;
    return 5;
}

int64_t MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

bool StartsWithDashes(const std::string& s) { return s.rfind("--", 0) == 0; }

// SIGTERM and SIGINT are taken by a thread of their own: they go on to the
// office program's process group, and pagewell then removes its folders and
// ends. Nothing else answers them, so no record is half written.
void StartSignalThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    std::thread([set] {
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        TheGate().EndWith([sig](bool, engineHandle* engine) {
            if (engine) {
                engine->Forward(sig);
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while (!engine->Ended() && std::chrono::steady_clock::now() < until) ::usleep(20'000);
                engine->Kill();
            }
            ::_exit(128 + sig);
        });
    }).detach();
}

int Dispatch(const std::vector<std::string>& args) {
    if (args.empty()) {
        WriteStderr(kUsage);
        return 2;
    }
    const std::string& cmd = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (cmd == "convert") return runConvert(rest);
    if (cmd == "probe") return runProbe(rest);
    if (cmd == "version") {
        const std::string v = TELLAM_VERSION;
        writeJSON(toJSON(versionResult{true, v.empty() ? "dev" : v}));
        return 0;
    }
    if (cmd == "help" || cmd == "-h" || cmd == "--help") {
        WriteStderr(kUsage);
        return 0;
    }
    WriteStderr("未知子命令：" + cmd + "\n" + kUsage);
    return 2;
}

}  // namespace

std::variant<convertOptions, argError> parseConvertArgs(const std::vector<std::string>& args) {
    convertOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        if (const auto eq = name.find('='); StartsWithDashes(name) && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = !value.empty();
        }
        if (!hasValue) {
            if (i + 1 >= args.size() || StartsWithDashes(args[i + 1])) return argError{"参数 " + name + " 缺少取值"};
            value = args[++i];
        }
        if (name == "--input") {
            o.Input = value;
        } else if (name == "--output") {
            o.Output = value;
        } else if (name == "--kind") {
            o.Kind = value;
        } else if (name == "--engine") {
            o.Engine = value;
        } else if (name == "--timeout") {
            const auto d = parseDuration(value + "s");
            if (!d || *d <= std::chrono::nanoseconds::zero() || *d > kMaxTimeout) return argError{"--timeout 取值非法：" + value};
            o.Timeout = *d;
        } else if (name != "--json") {
            return argError{"未知参数：" + name};
        }
    }
    if (o.Input.empty() || o.Output.empty()) return argError{"--input 与 --output 必填"};
    if (o.Engine != "auto" && o.Engine != "ms-office" && o.Engine != "wps")
        return argError{"--engine 仅支持 auto/ms-office/wps"};
    return o;
}

std::variant<engineKind, argError> detectKind(const std::string& input, const std::string& kind) {
    const std::string ext = lowerExt(input);
    engineKind detected;
    if (ext == ".doc" || ext == ".docx" || ext == ".docm" || ext == ".rtf") detected = "word";
    else if (ext == ".xls" || ext == ".xlsx" || ext == ".xlsm") detected = "excel";
    else return argError{"不支持的文件类型：" + ext};
    if (!kind.empty() && kind != detected) return argError{"--kind 与扩展名不一致：" + ext};
    return detected;
}

int runConvert(const std::vector<std::string>& args) {
    auto parsed = parseConvertArgs(args);
    if (auto* why = std::get_if<argError>(&parsed)) {
        convertResult r;
        r.code = "office_convert_failed";
        r.stage = "args";
        r.message = "参数错误";
        r.detail = why->text;
        return Answer(r, 2);
    }
    const convertOptions& opts = std::get<convertOptions>(parsed);
    auto kind = detectKind(opts.Input, opts.Kind);
    if (auto* why = std::get_if<argError>(&kind)) {
        convertResult r;
        r.code = "unsupported";
        r.stage = "args";
        r.message = why->text;
        return Answer(r, 2);
    }

    const auto start = std::chrono::steady_clock::now();
    auto made = newEngine(std::get<engineKind>(kind), opts.Engine);
    if (auto* err = std::get_if<engineError>(&made)) {
        convertResult r;
        r.code = err->Code;
        r.stage = "engine";
        r.message = err->Message;
        r.detail = err->Detail.empty() ? err->Err : err->Detail;
        return Answer(r, ExitFor(err->Code));
    }
    std::unique_ptr<engineHandle> engine = std::move(std::get<std::unique_ptr<engineHandle>>(made));
    TheGate().SetEngine(engine.get());
    const auto filled = [&](convertResult r) {
        r.engine = engine->Name();
        r.engineName = engine->DisplayName();
        r.engineVersion = engine->Version();
        r.input = opts.Input;
        r.durationMs = MillisSince(start);
        return r;
    };

    int code = 0;
    {
        const auto timedOut = [&](std::chrono::nanoseconds budget) {
            return [&, budget] {
                TheGate().EndWith([&, budget](bool first, engineHandle* current) {
                    if (!first) return;  // the main flow has answered; it ends the run itself
                    convertResult r;
                    r.code = "office_timeout";
                    r.stage = "export";
                    r.message = "Word/Excel 转换超时";
                    r.detail = "单文件转换超过 " + formatDuration(budget) + "；文档可能弹出了需要确认的对话框";
                    writeJSON(toJSON(filled(r)));
                    if (current) current->Kill();
                    ::_exit(6);
                });
            };
        };
        // The steps before the conversion have a budget of their own, so that
        // an office program that hangs when asked for its version is ended
        // too; the conversion's budget starts when the engine begins it.
        const std::chrono::nanoseconds before = std::max<std::chrono::nanoseconds>(opts.Timeout, kMinBeforeConversion);
        std::optional<watchdog> dog(std::in_place, before, timedOut(before));
        const auto failed = engine->Convert(opts.Input, opts.Output, [&] {
            dog.reset();
            dog.emplace(opts.Timeout, timedOut(opts.Timeout));
        });
        if (failed) {
            convertResult r;
            r.code = failed->Code;
            r.stage = failed->Stage;
            r.message = failed->Message;
            r.detail = failed->Detail.empty() ? failed->Err : failed->Detail;
            code = Answer(filled(r), ExitFor(failed->Code));
        } else if (struct stat st {}; ::stat(opts.Output.c_str(), &st) != 0 || st.st_size == 0) {
            convertResult r;
            r.code = "office_convert_failed";
            r.stage = "export";
            r.message = "转换未生成 PDF";
            code = Answer(filled(r), 5);
        } else {
            convertResult r = filled(convertResult{});
            r.ok = true;
            r.output = opts.Output;
            code = Answer(r, 0);
        }
        dog->Stop();
    }
    TheGate().SetEngine(nullptr);
    engine->Close();
    return code;
}

int runProbe(const std::vector<std::string>& args) {
    bool quick = false;
    for (const std::string& a : args) {
        if (a == "--quick") {
            quick = true;
        } else if (a != "--json") {
            WriteStderr("未知参数：" + a + "\n");
            return 2;
        }
    }
    writeJSON(toJSON(probeResult{true, probeEngines(quick)}));
    return 0;
}

int run(const std::vector<std::string>& args) {
    StartSignalThread();
    std::string fault;
    try {
        return Dispatch(args);
    } catch (const std::exception& e) {
        fault = e.what();
    } catch (...) {
        fault = "unknown fault";
    }
    // The fault's record goes through the gate, so a watchdog firing at the
    // same moment cannot write beside it.
    TheGate().EndWith([&](bool, engineHandle* engine) {
        convertResult r;
        r.code = "office_convert_failed";
        r.stage = "panic";
        r.message = "转换助手异常退出";
        r.detail = fault;
        writeJSON(toJSON(r));
        if (engine) engine->Kill();
        ::_exit(10);
    });
    return 10;
}

}  // namespace tellam::pagewell
