/*
 * Tests the hand-over cipher, the claim and the application run built on it, with both instances
 * living in one process. That works because flock belongs to an open file description: two Claims
 * on one folder open the lock file separately and contend as two processes would. Each claim test
 * uses its own temporary folder, so leftovers of one test cannot affect another. Deliveries arrive
 * on other threads, hence the promises, atomics and WaitFor polling.
 */
#include "platform/shell/single_instance.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "platform/shell/testdata/test_support.h"
#include "testing/temp_dir.h"

namespace tellam::platform::shell {
namespace {

using testing::RunningApp;
using testing::WaitFor;

// Repeats one byte through the whole key, so different fill values give different keys.
HandoverKey Key(char fill) {
    HandoverKey k{};
    k.fill(static_cast<unsigned char>(fill));
    return k;
}

// Two calls with the same folder and key describe the same program; a test varies just the part it
// is about.
SingleInstanceOptions Options(const std::filesystem::path& dir, HandoverKey key = Key(7)) {
    SingleInstanceOptions o;
    o.appId = "com.example.tellam";
    o.key = key;
    o.runtimeDir = dir;
    return o;
}

TEST(HandoverCipher, RoundTripsAndRefusesTamperingOrAnotherKeyOrProgram) {
    auto sealed = SealHandover(Key(1), "app", "{\"args\":[]}").value();
    EXPECT_EQ(OpenHandover(Key(1), "app", sealed).value(), "{\"args\":[]}");
    EXPECT_FALSE(OpenHandover(Key(2), "app", sealed));
    EXPECT_FALSE(OpenHandover(Key(1), "other", sealed));
    std::string flipped = sealed;
    // A single changed bit has to make opening fail.
    flipped[14] ^= 1;
    EXPECT_FALSE(OpenHandover(Key(1), "app", flipped));
    EXPECT_FALSE(OpenHandover(Key(1), "app", "short"));
    // Sealing the same text twice must give different bytes, so equal launches do not look equal
    // on the socket.
    EXPECT_NE(SealHandover(Key(1), "app", "x").value(), SealHandover(Key(1), "app", "x").value());
}

TEST(HandoverCipher, ParsesTheBuildKey) {
    // 64 hex digits give 32 bytes, so the first pair, 5e, lands at index 0 and the last, 68, at
    // index 31. The refused inputs below are one of the wrong length and one of the right length
    // with a non-hex digit.
    auto k = ParseHandoverKey("5e1a7c3b9d2f4068a1c3e5b7d9f02468ace13579bdf0246813579bdface02468");
    ASSERT_TRUE(k);
    EXPECT_EQ((*k)[0], 0x5e);
    EXPECT_EQ((*k)[31], 0x68);
    EXPECT_FALSE(ParseHandoverKey("5e1a"));
    EXPECT_FALSE(ParseHandoverKey(std::string(64, 'g')));
}

TEST(SingleInstance, SecondLaunchHandsItsArgumentsAndFolderToTheFirst) {
    ::tellam::testing::TempDir dir;
    std::promise<SecondLaunch> got;
    auto first = SingleInstance::Claim(Options(dir.path()), {}, [&](SecondLaunch l) { got.set_value(l); }, nullptr);
    ASSERT_TRUE(first);
    struct stat st {};
    ASSERT_EQ(::lstat((*first)->SocketPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // No callback is needed here, since this claim is expected to fail and never listens.
    auto second = SingleInstance::Claim(Options(dir.path()), {{"--hidden", "会员"}, "/home/shop"}, nullptr, nullptr);
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().Is(ErrAnotherInstance));
    // Blocks until the listener thread delivers. The second Claim can return earlier, because the
    // answer is sent before the delivery.
    auto l = got.get_future().get();
    EXPECT_EQ(l.args, (std::vector<std::string>{"--hidden", "会员"}));
    EXPECT_EQ(l.workingDir, "/home/shop");

    // Once the first is gone the lock is free again.
    first->reset();
    EXPECT_TRUE(SingleInstance::Claim(Options(dir.path()), {}, nullptr, nullptr));
}

TEST(SingleInstance, AHandOverUnderAnotherKeyIsDroppedNotDelivered) {
    ::tellam::testing::TempDir dir;
    testing::Recorder rec;
    // Atomic because the callback would run on the listener thread while the test reads the count.
    std::atomic<int> delivered{0};
    auto first = SingleInstance::Claim(Options(dir.path()), {}, [&](SecondLaunch) { ++delivered; }, rec.Log());
    ASSERT_TRUE(first);
    auto second = SingleInstance::Claim(Options(dir.path(), Key(9)), {{"x"}, "/"}, nullptr, nullptr);
    ASSERT_FALSE(second);
    // The first instance answers 'E', so the caller sees the wrapped hand-over failure and can
    // tell it from a launch that was accepted.
    EXPECT_FALSE(second.error().Is(ErrAnotherInstance));
    // The running instance reads and refuses the message on its own thread,
    // possibly after the second launch has already given up.
    EXPECT_TRUE(WaitFor([&] { return rec.Logged("无法解密"); }));
    EXPECT_EQ(delivered.load(), 0);
}

TEST(SingleInstance, AStaleSocketOfADeadInstanceIsReplaced) {
    ::tellam::testing::TempDir dir;
    // An ordinary file stands in the socket's place with nobody holding the lock. Unless Claim
    // removed it, bind would fail because the name exists.
    std::ofstream(dir.path() / "com.example.tellam.sock") << "left over";
    auto first = SingleInstance::Claim(Options(dir.path()), {}, nullptr, nullptr);
    EXPECT_TRUE(first);
}

// Claimed before the application exists: launches are answered at once and
// wait for the application that takes the claim; none is lost.
TEST(SingleInstance, LaunchesBeforeTheApplicationWaitForItsRun) {
    ::tellam::testing::TempDir dir;
    // With an empty callback the launches are held, yet each is answered with 'K', so the claims
    // in the loop get ErrAnotherInstance at once.
    auto claimed = SingleInstance::Claim(Options(dir.path()), {}, nullptr, nullptr);
    ASSERT_TRUE(claimed);
    for (const char* arg : {"--one", "--two"}) {
        auto second = SingleInstance::Claim(Options(dir.path()), {{arg}, "/"}, nullptr, nullptr);
        ASSERT_FALSE(second);
        EXPECT_TRUE(second.error().Is(ErrAnotherInstance)) << second.error().Text();
    }

    // Declared before the application, so both outlive it and the threads that use them.
    std::mutex mu;
    std::vector<std::string> got;
    AppOptions o;
    o.handleSignals = false;
    o.singleInstance = Options(dir.path());
    o.singleInstance->onSecondLaunch = [&](const SecondLaunch& l) {
        std::lock_guard lock(mu);
        got.push_back(l.args.at(0));
    };
    o.claimedInstance = std::move(*claimed);
    RunningApp app(std::move(o), {}, nullptr);
    ASSERT_TRUE(app.WaitStarted());
    ASSERT_FALSE(app.Finished()) << "the run took the claim instead of claiming again";
    // A launch during the run must reach the same handler as the two held ones; the wait below
    // looks for all three.
    ASSERT_FALSE(SingleInstance::Claim(Options(dir.path()), {{"--three"}, "/"}, nullptr, nullptr));
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard lock(mu);
        auto sorted = got;
        std::sort(sorted.begin(), sorted.end());  // the handler runs on worker threads
        return sorted == std::vector<std::string>{"--one", "--three", "--two"};
    }));
}

// Two applications with one runtime folder: the second run ends at once with
// ErrAnotherInstance and the first hears of it on a worker thread.
TEST(SingleInstance, SecondApplicationRunHandsOver) {
    ::tellam::testing::TempDir dir;
    std::promise<SecondLaunch> got;
    auto opts = [&](std::vector<std::string> args) {
        AppOptions o;
        o.args = std::move(args);
        o.handleSignals = false;
        o.singleInstance = Options(dir.path());
        // The promise can be set just once, which fits the single hand-over this test makes.
        o.singleInstance->onSecondLaunch = [&](const SecondLaunch& l) { got.set_value(l); };
        return o;
    };
    RunningApp first(opts({}), {}, nullptr);
    // The first run must hold the claim before the second starts, or the two could swap roles.
    ASSERT_TRUE(first.WaitStarted());
    RunningApp second(opts({"--hidden"}), {}, nullptr);
    ASSERT_TRUE(WaitFor([&] { return second.Finished(); }));
    auto err = second.Result();
    ASSERT_TRUE(err);
    EXPECT_TRUE(err->Is(ErrAnotherInstance));
    EXPECT_EQ(got.get_future().get().args, std::vector<std::string>{"--hidden"});
    // Taking a hand-over must not end the instance that receives it.
    EXPECT_FALSE(first.Finished());
}

}  // namespace
}  // namespace tellam::platform::shell
