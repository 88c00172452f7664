#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/fs/unique_fd.h"
#include "base/error.h"
#include "platform/shell/handover_cipher.h"
#include "platform/shell/log.h"

namespace tellam::platform::shell {

// What a second launch of the program hands to the running one.
struct SecondLaunch {
    std::vector<std::string> args{};  // its command line after the program path
    std::string workingDir{};
};

struct SingleInstanceOptions {
    std::string appId{};  // reverse-domain, the same in every build that must find the other
    HandoverKey key{};   // encrypts the hand-over; the same in those builds
    // Runs in the running instance (on a worker thread) for every second launch.
    std::function<void(const SecondLaunch&)> onSecondLaunch{};
    std::filesystem::path runtimeDir;  // empty: RuntimeDir()
    int exitCode = 0;                  // what the second process should exit with
};

// This process as it would describe itself to a running instance.
SecondLaunch ThisLaunch(std::vector<std::string> args);

// Another instance runs; this launch's arguments were handed to it.
inline const Error ErrAnotherInstance = Error::New("程序已经在运行，已交给正在运行的程序处理");

// One running instance per user: a file lock (flock) on "<app_id>.lock" in
// the runtime folder decides who runs; the running instance listens on the
// Unix-domain socket "<app_id>.sock" (mode 0600) and a second launch sends
// its arguments and working folder there, sealed with AES-256-GCM under the
// shared key. The lock goes with the process, so a killed instance never
// blocks the next start. No session bus is needed.
class SingleInstance {
public:
    // Takes the lock and starts listening; `deliver` then receives each
    // second launch on the listener's thread. When another instance holds the
    // lock, hands `self` over to it and fails with ErrAnotherInstance, or with
    // the reason the hand-over failed.
    //
    // The program claims before it builds anything, when nobody can take a
    // launch yet: an empty `deliver` holds the launches (up to kMaxHeld; they
    // are already answered, so the second process has ended) until Attach.
    [[nodiscard]] static Result<std::unique_ptr<SingleInstance>> Claim(
        const SingleInstanceOptions& opts, const SecondLaunch& self,
        std::function<void(SecondLaunch)> deliver, LogFn log);

    static constexpr std::size_t kMaxHeld = 16;

    // Sends second launches to `deliver`, and the listener's warnings to
    // `log`, from now on; the launches held until now go first, in order.
    void Attach(std::function<void(SecondLaunch)> deliver, LogFn log);

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    const std::filesystem::path& SocketPath() const { return socket_path_; }

private:
    SingleInstance() = default;
    void Listen();
    void Serve(int conn);
    void Deliver(SecondLaunch launch);
    void Warn(std::string_view msg, const std::string& why);

    std::string app_id_;
    HandoverKey key_{};
    // Guards deliver_, log_ and held_, and is held while a launch is
    // delivered, so launches arrive in order also across Attach.
    std::mutex mu_;
    std::function<void(SecondLaunch)> deliver_;
    LogFn log_;
    std::vector<SecondLaunch> held_;
    std::filesystem::path socket_path_;
    // Declared first of the descriptors so that it closes last: closing it
    // releases the claim.
    fs::UniqueFd lock_fd_;
    fs::UniqueFd listen_fd_;
    fs::UniqueFd stop_read_;
    fs::UniqueFd stop_write_;
    std::thread listener_;
};

}  // namespace tellam::platform::shell
