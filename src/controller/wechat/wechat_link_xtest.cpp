// The WeChat link against a stand-in for the client under a real X server and
// window manager: the monitor sees the chat window the operator opens,
// auto-open opens the till for its member, and the checkout paste types the
// text into the chat's focused input.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "controller/wechat/wechat_auto_pos.h"
#include "infra/config/keys.h"
#include "platform/desktop/x11_client_desktop.h"
#include "platform/desktop/x11_window_system.h"
#include "service/wechat/wechat_notifier.h"
#include "testing/controller_stack.h"
#include "testing/temp_config.h"

namespace tellam::controller {
namespace {

using namespace std::chrono_literals;
namespace keys = infra::config::keys;

// A loaded machine may keep the X server and the window manager waiting.
constexpr auto kPatience = 30s;

// Polls the condition every 20 ms until it holds or the time is up. The last check after the loop
// counts a condition that came true during the final sleep.
template <class F>
bool Eventually(F&& cond) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (cond()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return cond();
}

// The stand-in client with its standard input and output on pipes.
class FakeClient {
public:
    bool Start() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        // The child gets the read end of one pipe as standard input and the write end of the other
        // as standard output, then becomes the client.
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // The child must not keep the write end of its own input, or it would never see that
            // input end when the test closes its side.
            close(in[1]);
            close(out[0]);
            execl(TELLAM_FAKE_WECHAT_CLIENT, TELLAM_FAKE_WECHAT_CLIENT, static_cast<char*>(nullptr));
            // Reached only if execl failed. _exit leaves without running the exit handlers and
            // flushing the buffers copied from the test process.
            _exit(127);
        }
        // The parent drops the ends the child uses. With its copy of the output's write end
        // closed, read reports the end once the client is gone, and WaitLine can give up early.
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        return true;
    }
    // Closes the pipes, asks the client to end and then waits for it, so that no zombie process is
    // left.
    ~FakeClient() {
        if (toChild_ >= 0) close(toChild_);
        if (fromChild_ >= 0) close(fromChild_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }
    void Send(const std::string& line) {
        std::string l = line + "\n";
        // ASSERT_EQ returns from the enclosing function without a value, which is why Send is
        // void.
        ASSERT_EQ(write(toChild_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
    }
    // Waits for a line the client prints; false when none came in time.
    bool WaitLine(const std::string& want) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            // Takes complete lines off the buffer up to the wanted one; an unfinished line stays
            // for the next read. After "ready main" and half of "ready chat", the first matches
            // and the half waits. Lines passed over are gone for later calls but remain in lines_
            // for the failure message.
            for (auto nl = buf_.find('\n'); nl != std::string::npos; nl = buf_.find('\n')) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                lines_.push_back(line);
                if (line == want) return true;
            }
            // The time left is worked out anew in each round, so other output from the client
            // cannot stretch the wait past the deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left <= 0ms) return false;
            pollfd p{fromChild_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char chunk[512];
            ssize_t n = read(fromChild_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buf_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string buf_;
    std::vector<std::string> lines_;
};

// A member directory with one entry, ID 1 with the nickname used as the chat title. Any other
// nickname gives an empty list, not an error, which auto-open treats as no match.
class OneMember final : public service::WechatMemberLookup {
public:
    Result<model::Member> GetByID(uint64_t id) const override {
        if (id != 1) return Fail(Error::New("会员不存在"));
        return Member();
    }
    Result<std::vector<model::Member>> FindByNickname(std::string_view nickname) const override {
        if (nickname != "小王") return std::vector<model::Member>{};
        return std::vector<model::Member>{Member()};
    }

private:
    static model::Member Member() {
        model::Member m;
        m.ID = 1;
        m.Nickname = "小王";
        return m;
    }
};

TEST(WechatLinkXTest, MonitorAutoOpenAndPasteAgainstTheClientStandIn) {
    testing::ControllerStack s;
    // The stack supplies the login, the logger and its sink; members come from OneMember, so one
    // engine is enough.
    ASSERT_TRUE(s.Open(testing::Engine::SQLite));
    s.LogIn(1);
    testing::TempConfig tc;
    // Auto-open drops events while this setting is off.
    tc.cfg->Set(keys::WechatAutoOpenPos, true);

    FakeClient client;
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(client.WaitLine("ready main"));

    auto windows = platform::desktop::NewX11WindowSystem();
    std::shared_ptr<platform::desktop::WindowSystem> ws = std::move(windows);
    auto wx = std::make_shared<platform::desktop::Wxchat>(platform::desktop::NewX11ClientDesktop(), ws);
    ASSERT_TRUE(Eventually([&] {
        auto main = wx->MainWindow();
        return main && main->Visible;
    })) << "the client's main window was not found";

    auto members = std::make_shared<OneMember>();
    auto mapper = service::NewWechatNameMapper(tc.cfg, s.log);
    // Guards posOpened and reported, which the monitor's thread fills while the test reads them.
    std::mutex mu;
    std::vector<uint64_t> posOpened;
    WechatContactWindows targets;
    targets.pos = [&](uint64_t id) -> Status {
        std::lock_guard lock(mu);
        posOpened.push_back(id);
        return Ok();
    };
    auto link = std::make_shared<WechatAutoPos>(tc.cfg, s.log, s.guard, members, mapper, targets);

    // The monitor reports to auto-open as the chat-opened event would.
    std::atomic<int> samples{0};
    std::vector<std::string> reported;
    platform::desktop::WechatMonitor monitor(
        500ms,
        [&] {
            auto cap = wx->Capture();
            // Counted after the capture has finished, so a count of 1 means that the baseline has
            // been taken without the chat window in it.
            ++samples;
            return cap;
        },
        [&](const std::string& title, platform::desktop::WindowId handle) {
            {
                std::lock_guard lock(mu);
                reported.push_back(title);
            }
            // Called directly on the monitor's thread, without the shell's event or the separate
            // task that BindWechatAutoPos uses.
            link->OnChatOpened({{"title", title}, {"handle", handle}});
        },
        nullptr);
    std::stop_source stop;
    std::thread monitorTask([&] {
        monitor.Run(stop.get_token(), [] { return std::chrono::system_clock::now(); },
                    platform::desktop::SleepUntilOrStopped);
    });
    // Stops and joins the monitor on every way out, including a failed ASSERT, which returns
    // early; destroying a thread that is still joinable would end the program. Declared after all
    // that the monitor's callbacks use, it is destroyed before them.
    struct Joiner {
        std::stop_source& s;
        std::thread& t;
        ~Joiner() {
            s.request_stop();
            t.join();
        }
    } joiner{stop, monitorTask};

    // The first sample is the baseline: the chat opens after it.
    ASSERT_TRUE(Eventually([&] { return samples.load() >= 1; }));
    client.Send("chat 小王");
    ASSERT_TRUE(client.WaitLine("ready chat"));
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard lock(mu);
        return !posOpened.empty();
    })) << "auto-open did not open the till";
    {
        std::lock_guard lock(mu);
        // One opening for member 1 and one reported title: the main window, on screen since before
        // the baseline, must not be reported as a chat. The title is stored before the till opens,
        // so both lists are filled by now.
        EXPECT_EQ(posOpened, std::vector<uint64_t>{1});
        EXPECT_EQ(reported, std::vector<std::string>{"小王"});
    }

    service::WechatNotifier::Desk desk;
    desk.wxchat = wx;
    desk.clipboard = platform::desktop::NewX11Clipboard();
    desk.shellStarted = [] { return true; };
    auto notifier =
        service::NewWechatNotifier(tc.cfg, s.log, members, mapper, desk);
    const std::string text = "小王 本次消费 ¥12.50，余额 ¥87.50";
    // The till's window would be in front by now: the paste brings the chat back.
    notifier->Deliver(1, text);
    // The client prints the whole content of its field after each change, so this line appears
    // once the complete text is in the chat's input.
    EXPECT_TRUE(client.WaitLine("text " + text)) << "the client's field got: "
                                                 << (client.Lines().empty() ? "" : client.Lines().back());
    std::vector<std::string> msgs;
    for (auto& r : s.logSink->Records()) msgs.push_back(r["msg"].get<std::string>());
    // The last log record must say that the text was filled in and not sent.
    EXPECT_EQ(msgs.back(), "微信联动：已把结账信息填入微信输入框（未发送）");
}

}  // namespace
}  // namespace tellam::controller
