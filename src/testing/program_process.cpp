/*
 * Spawns the built program as a child process and talks to it through its exit code, its files and
 * its HTTP bridge. Spawn() builds the environment and arguments for both Start(), whose child is
 * tracked in pid_, and LaunchAgain(), whose child is not. BridgedProgram::Start() must succeed
 * before any call, since it reads the address and token from bridge.json. Ok() and Err() go
 * through Call() and CallText() and turn an unexpected answer into a test failure.
 */
#include "testing/program_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/fs/read_file.h"

extern char** environ;

namespace tellam::testing {

using namespace std::chrono_literals;

ProgramProcess::ProgramProcess() {
    // A runtime folder must be private to its user.
    std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all);
}

ProgramProcess::~ProgramProcess() {
    // The guard matters because pid_ is -1 when no child is tracked, and kill() with -1 signals
    // every process the user may signal. The waitpid() after the kill reaps the child, so no
    // zombie is left.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::filesystem::path ProgramProcess::Program() {
    // Resolved from the running test binary, so the result does not depend on the working
    // directory.
    return std::filesystem::canonical("/proc/self/exe").parent_path() / "tellam";
}

bool ProgramProcess::Start(const std::vector<std::string>& args) {
    pid_ = Spawn(args);
    return pid_ > 0;
}

int ProgramProcess::LaunchAgain(const std::vector<std::string>& args, std::chrono::seconds patience) {
    // The pid stays local: the program from Start() keeps its place in pid_ and may go on running
    // beside this one.
    pid_t pid = Spawn(args);
    if (pid <= 0) return -1;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    // The exit status means something only after a normal exit: exit(3) gives 3, death by SIGKILL
    // gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t ProgramProcess::Spawn(const std::vector<std::string>& args) {
    const std::filesystem::path program = program_.empty() ? Program() : program_;
    if (!std::filesystem::exists(program)) {
        ADD_FAILURE() << "no program at " << program;
        return -1;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string v = *e;
        // The inherited values are left out so that each name appears once, with the test's own
        // folder. Everything else is copied at the moment of the spawn, which is how variables set
        // by a test reach the program.
        if (v.starts_with("XDG_CONFIG_HOME=") || v.starts_with("XDG_RUNTIME_DIR=")) continue;
        env.push_back(std::move(v));
    }
    env.push_back("XDG_CONFIG_HOME=" + config_.path().string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime_.path().string());
    std::vector<char*> envp;
    // Pointers are taken only once env is complete, since a later push_back could move the strings
    // and leave them dangling. argvText and argv follow the same order.
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvText{program.string()};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return -1;
    }
    return pid;
}

bool ProgramProcess::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
    // The waitpid() above has reaped the child and its exit code is dropped here, so a later
    // WaitForExit() returns -1. The pid must be forgotten because the system may give it to
    // another process.
    pid_ = -1;
    return false;
}

int ProgramProcess::WaitForExit(std::chrono::seconds patience) {
    if (pid_ <= 0) return -1;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        // pid_ is kept on a timeout, so the program can be waited for again and the destructor
        // still kills it.
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(50ms);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ProgramProcess::Terminate(std::chrono::seconds patience) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    return WaitForExit(patience);
}

std::string ProgramProcess::DataFile(std::string_view name) const {
    std::ifstream in(DataDir() / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

namespace {

// The messages of the whole records in the log, or nothing when the file could
// not be read this time. The program appends while the test reads, so the last
// record may be cut short: it is left for the next read. On a loaded machine a
// read of a file being appended to has failed outright; that too is "not yet".
std::optional<std::vector<std::string>> ReadLogMessages(const std::filesystem::path& file) {
    // The limit is 256 * 2^20 bytes, that is 256 MiB.
    auto text = platform::fs::ReadFileBounded(file, 256u << 20);
    if (!text) return std::nullopt;
    std::vector<std::string> out;
    std::string_view rest = *text;
    // Only text up to a newline is parsed: two full lines followed by half a third give two
    // messages.
    for (auto nl = rest.find('\n'); nl != std::string_view::npos; nl = rest.find('\n')) {
        auto j = nlohmann::json::parse(rest.substr(0, nl), nullptr, /*allow_exceptions=*/false);
        rest.remove_prefix(nl + 1);
        // A line that is not a JSON object is skipped, while an object without "msg" adds an empty
        // string.
        if (j.is_object()) out.push_back(j.value("msg", ""));
    }
    return out;
}

}  // namespace

std::vector<std::string> ProgramProcess::LogMessages() const {
    const auto file = DataDir() / "logs" / "app.log";
    // Twenty tries with 50 ms between them allow about one second before the test fails.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (auto msgs = ReadLogMessages(file)) return *msgs;
        std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the program's log could not be read: " << file;
    return {};
}

bool ProgramProcess::WaitForLog(std::string_view message, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const auto file = DataDir() / "logs" / "app.log";
    for (;;) {
        if (auto msgs = ReadLogMessages(file)) {
            for (const auto& m : *msgs)
                if (m == message) return true;
        }
        // Running() reaps a program that has ended, so its exit code is no longer available after
        // this returns false for that reason.
        if (!Running() || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
}

bool BridgedProgram::Start(const std::vector<std::string>& extraArgs) {
    const auto info = process_.DataDir() / "bridge.json";
    // The data folder outlives a restart, so a file from an earlier run would otherwise be read
    // below as this run's address and token.
    std::filesystem::remove(info);
    // Port 0 lets the system pick a free port; the real one is learned from the file.
    std::vector<std::string> args = {"--headless", "--bridge=127.0.0.1:0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    if (!process_.Start(args)) return false;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!process_.Running()) break;
        std::ifstream in(info);
        // While the file is missing or half written, the parse yields a discarded value instead of
        // throwing. That is not an object, so the loop tries again.
        auto j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
        if (j.is_object() && j.contains("url") && j.contains("token")) {
            url_ = j["url"];
            token_ = j["token"];
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the program's bridge did not come up";
    return false;
}

bool BridgedProgram::StartServingConnector(int port, const std::string& key) {
    // These must live until Start() has spawned the child, which gets its copy of the environment
    // at that point.
    ScopedEnv enabled("TELLAM_CONNECTOR_ENABLED", "true");
    ScopedEnv portEnv("TELLAM_CONNECTOR_PORT", std::to_string(port));
    ScopedEnv token("TELLAM_CONNECTOR_TOKEN", key);
    return Start();
}

std::string BridgedProgram::CallText(std::string_view service, std::string_view method, nlohmann::json args) {
    httplib::Client client(url_);
    client.set_read_timeout(10, 0);
    nlohmann::json body{{"service", service}, {"method", method}, {"args", std::move(args)}};
    auto r = client.Post("/bridge/call", {{"Authorization", "Bearer " + token_}}, body.dump(), "application/json");
    if (!r) {
        ADD_FAILURE() << service << "." << method << ": no answer (" << httplib::to_string(r.error()) << ")";
        return {};
    }
    return r->body;
}

nlohmann::json BridgedProgram::Call(std::string_view service, std::string_view method, nlohmann::json args) {
    const std::string text = CallText(service, method, std::move(args));
    // A request without an answer has already failed the test in CallText(), so no second failure
    // is added here.
    if (text.empty()) return nullptr;
    auto answer = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (answer.is_discarded()) ADD_FAILURE() << service << "." << method << ": " << text;
    return answer;
}

nlohmann::json BridgedProgram::LogIn(const std::string& username, const std::string& password) {
    // The arguments are an array with one object in it, the method's single parameter.
    return Ok("Admin", "Login", nlohmann::json::array({{{"username", username}, {"password", password}}}));
}

nlohmann::json BridgedProgram::Ok(std::string_view service, std::string_view method, nlohmann::json args) {
    auto answer = Call(service, method, std::move(args));
    if (!answer.is_object() || !answer.contains("result")) {
        ADD_FAILURE() << service << "." << method << " failed: " << answer.dump();
        return nullptr;
    }
    return answer["result"];
}

nlohmann::json BridgedProgram::Err(std::string_view service, std::string_view method, nlohmann::json args) {
    auto answer = Call(service, method, std::move(args));
    // A lost or unparseable answer is not an object either, so it cannot pass for the expected
    // error.
    if (!answer.is_object() || !answer.contains("error")) {
        ADD_FAILURE() << service << "." << method << " did not fail: " << answer.dump();
        return nullptr;
    }
    return answer["error"];
}

}  // namespace tellam::testing
