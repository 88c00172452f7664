/*
 * Runs the checkout paste against fake windows, a fake clipboard and a fake member table, without
 * waiting. A test sets members and windows up first, then builds a notifier with Make and calls
 * Deliver on its own thread, or NotifyCheckout for the background path. The outcome is read back
 * from the fake desktop (texts per window, key strokes) and from the log records in memory. One
 * test runs pastes and clipboard copies in parallel to show that the shared paste lock keeps their
 * texts apart.
 */
#include "service/wechat/wechat_notifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "infra/config/keys.h"
#include "platform/desktop/fake_client_desktop.h"
#include "service/wechat/wechat_paste_lock.h"
#include "testing/temp_config.h"

namespace tellam::service {
namespace {

using namespace std::chrono_literals;
using platform::desktop::FakeClientDesktop;
using platform::desktop::FakeWindowSystem;
using platform::desktop::Key;
using platform::desktop::TopLevelWindow;
using platform::desktop::WindowId;

namespace keys = infra::config::keys;

// Links the fake windows to the fake client process: Chat stamps it on the windows and SetUp
// registers the process under the same number.
constexpr std::uint32_t kClientPid = 10;

// A member table in memory that also notes which ids were asked for. The mutex covers only that
// note, so members and the failure switch have to be set before a paste thread starts reading
// them.
class FakeMembers final : public WechatMemberLookup {
public:
    void Add(uint64_t id, std::string nickname) {
        model::Member m;
        m.ID = id;
        m.Nickname = std::move(nickname);
        members_[id] = m;
    }
    void FailLookups() { fail_ = true; }
    std::vector<uint64_t> Looked() const {
        std::lock_guard lock(mu_);
        return looked_;
    }
    // The id is noted before the failure switch is looked at, so a lookup that fails still shows
    // up in Looked.
    Result<model::Member> GetByID(uint64_t id) const override {
        {
            std::lock_guard lock(mu_);
            looked_.push_back(id);
        }
        if (fail_) return Fail(Error::New("数据库不可用"));
        auto it = members_.find(id);
        if (it == members_.end()) return Fail(Error::New("会员不存在"));
        return it->second;
    }
    // Compares the stored nickname untrimmed: " 小王 " is found with its spaces and not as "小王". The
    // failure switch does not affect this lookup.
    Result<std::vector<model::Member>> FindByNickname(std::string_view nickname) const override {
        std::vector<model::Member> out;
        for (const auto& [id, m] : members_)
            if (m.Nickname == nickname) out.push_back(m);
        return out;
    }

private:
    std::map<uint64_t, model::Member> members_;
    bool fail_ = false;
    mutable std::mutex mu_;
    mutable std::vector<uint64_t> looked_;
};

TopLevelWindow Chat(WindowId id, std::string title) {
    TopLevelWindow w;
    w.handle = id;
    w.pid = kClientPid;
    w.title = std::move(title);
    w.visible = true;
    w.managed = true;
    w.width = 500;
    w.height = 600;
    return w;
}

// The client with a main window and one chat window per member 客人1…客人n
// (window 100+i), the link switched on.
class NotifierTest : public ::testing::Test {
protected:
    // The table test calls this again for each case, to bring back the process list that a case
    // may have emptied.
    void SetUp() override {
        desktop_->SetProcesses({{kClientPid, "Weixin.exe", "C:\\Weixin.exe"}});
        tc_.cfg->Set(keys::WechatAutoOpenPos, true);
    }
    // Window numbers carry the member id: Members(2) gives the main window 1 and the chats 101 and
    // 102. The race test relies on this when it subtracts 100 from the active window to learn
    // whose text belongs there. Members(0) leaves just the main window.
    void Members(int n) {
        std::vector<TopLevelWindow> wins = {Chat(1, "微信")};
        for (int i = 1; i <= n; ++i) {
            members_->Add(i, "客人" + std::to_string(i));
            wins.push_back(Chat(100 + i, "客人" + std::to_string(i)));
        }
        desktop_->SetWindows(wins);
    }
    // The same fake serves as desktop and as clipboard, so a Ctrl+V can deliver what was set just
    // before. The empty sleep drops the 300 ms and 500 ms waits. The notifier takes the member
    // table and the sink as they are at this call, so a test that swaps them must do so first,
    // while shellStarted is read through the fixture at the time of asking.
    std::shared_ptr<WechatNotifier> Make() {
        WechatNotifier::Desk desk;
        desk.wxchat = std::make_shared<platform::desktop::Wxchat>(desktop_, windows_);
        desk.clipboard = desktop_;
        desk.shellStarted = [this] { return shellStarted_.load(); };
        desk.sleep = [](std::chrono::milliseconds) {};
        return NewWechatNotifier(tc_.cfg, std::make_shared<infra::logger::Logger>(sink_, infra::logger::Level::Debug),
                                 members_, NewWechatNameMapper(tc_.cfg, nullptr), desk);
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (auto& r : sink_->Records()) out.push_back(r["msg"].get<std::string>());
        return out;
    }

    testing::TempConfig tc_;
    std::shared_ptr<FakeWindowSystem> windows_ = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeClientDesktop> desktop_ = std::make_shared<FakeClientDesktop>(windows_);
    std::shared_ptr<FakeMembers> members_ = std::make_shared<FakeMembers>();
    std::shared_ptr<infra::logger::MemorySink> sink_ = std::make_shared<infra::logger::MemorySink>();
    // Atomic because the notifier may ask for it from a paste thread.
    std::atomic<bool> shellStarted_{true};
};

TEST_F(NotifierTest, PastesIntoTheMembersChatUnsent) {
    Members(2);
    Make()->Deliver(2, "消费 10.00 元");
    EXPECT_EQ(desktop_->Pasted(102), std::vector<std::string>{"消费 10.00 元"});
    EXPECT_TRUE(desktop_->Pasted(101).empty());
    EXPECT_EQ(desktop_->Keys(), (std::vector<std::string>{"Ctrl+", "V+", "V-", "Ctrl-"}));  // no Enter
    EXPECT_EQ(Messages().back(), "微信联动：已把结账信息填入微信输入框（未发送）");
}

TEST_F(NotifierTest, TheChatIsFoundThroughTheNameMapping) {
    Members(0);
    members_->Add(1, " 小王 ");
    desktop_->SetWindows({Chat(1, "微信"), Chat(201, "小王(VIP)")});
    // The pattern covers the "(VIP)" at the end of the title; what is left, 小王, equals the
    // nickname without its outer spaces.
    tc_.cfg->Set(keys::WechatNameMatchRegex, R"(\(.*\)$)");
    Make()->Deliver(1, "text");
    EXPECT_EQ(desktop_->Pasted(201), std::vector<std::string>{"text"});
}

TEST_F(NotifierTest, NothingIsPastedWhenThereIsNoPlaceForIt) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        uint64_t member;
        const char* lastLog;  // nullptr: silent
    } cases[] = {
        {"member without nickname", [this] { members_->Add(9, "  "); }, 9, nullptr},
        {"chat window not open", [this] { members_->Add(2, "客人2"); }, 2, "微信联动：未找到对应聊天窗口，跳过结账回写"},
        {"WeChat not running", [this] { desktop_->SetProcesses({}); }, 1, "微信联动：未找到对应聊天窗口，跳过结账回写"},
        {"member cannot be read", [this] { members_->FailLookups(); }, 1, "微信联动：结账回写取会员失败"},
        {"window shell not started", [this] { shellStarted_ = false; }, 1, nullptr},
        {"chat does not become active", [this] { windows_->SetRefuseActivation(true); }, 1,
         "微信联动：聚焦聊天窗口失败"},
    };
    // The desktop and window fakes live on through all the cases, while members and log are
    // replaced so that one case's records cannot satisfy the next.
    for (auto& c : cases) {
        SetUp();
        members_ = std::make_shared<FakeMembers>();
        sink_ = std::make_shared<infra::logger::MemorySink>();
        windows_->SetRefuseActivation(false);
        shellStarted_ = true;
        Members(1);
        // Runs after the common setup, which would otherwise undo it, for example by registering
        // the client process again.
        c.setup();
        // The key record grows over the cases, so only the difference tells whether this one typed
        // anything.
        const auto keysBefore = desktop_->Keys().size();
        Make()->Deliver(c.member, "text");
        EXPECT_EQ(desktop_->Keys().size(), keysBefore) << c.name;
        auto msgs = Messages();
        if (c.lastLog == nullptr) EXPECT_TRUE(msgs.empty()) << c.name << ": " << (msgs.empty() ? "" : msgs.back());
        else EXPECT_FALSE(msgs.empty() || msgs.back() != c.lastLog) << c.name;
    }
    EXPECT_TRUE(desktop_->PastedElsewhere().empty());
}

// Whatever else happens at the same time, a key reaches the keyboard only
// while the chat it is meant for is the active window, and each chat gets
// exactly its own member's text: pastes serialise on the one lock, and the
// checkout's own copies take it too.
TEST_F(NotifierTest, ConcurrentPastesAndCopiesNeverCross) {
    constexpr int kMembers = 8;
    Members(kMembers);
    // At every Ctrl+V the active window must be a chat and the clipboard
    // must hold that chat's member's text.
    std::atomic<int> crossed{0};
    // Checks the state at the very moment of the paste: with window 103 active the clipboard must
    // read "结账 3". Numbers up to 100 are not chats; the main window is 1.
    desktop_->OnKey([&](Key k, bool down) {
        if (k == Key::V && down) {
            const WindowId active = windows_->ActiveWindow();
            if (active <= 100 || desktop_->ClipboardText() != "结账 " + std::to_string(active - 100)) ++crossed;
        }
        // Gives the other threads a chance to run between two key strokes, where a missing lock
        // would show.
        std::this_thread::yield();
    });
    auto notifier = Make();
    std::atomic<bool> stop{false};
    std::vector<std::thread> copiers;
    for (int c = 0; c < 2; ++c) {
        copiers.emplace_back([&, c] {
            while (!stop) {
                // Held around the clipboard change, so a copy can come before or after a whole
                // paste but not between its text and its Ctrl+V.
                std::lock_guard lock(WechatPasteMu());
                Ignore(desktop_->SetText("复制 " + std::to_string(c)), "the race only needs the clipboard to change");
            }
        });
    }
    std::vector<std::thread> pastes;
    for (int i = 1; i <= kMembers; ++i) {
        pastes.emplace_back([&, i] { notifier->Deliver(static_cast<uint64_t>(i), "结账 " + std::to_string(i)); });
    }
    // The pastes are joined before the copiers are told to stop, which keeps the clipboard
    // contested until the last paste is done.
    for (auto& t : pastes) t.join();
    stop = true;
    for (auto& t : copiers) t.join();
    for (int i = 1; i <= kMembers; ++i)
        EXPECT_EQ(desktop_->Pasted(100 + i), std::vector<std::string>{"结账 " + std::to_string(i)}) << i;
    EXPECT_TRUE(desktop_->PastedElsewhere().empty());
    // A key still held here would mean a press without its release.
    EXPECT_TRUE(desktop_->Held().empty());
    EXPECT_EQ(crossed.load(), 0);
}

// The three calls that must do nothing come first: walk-in member 0, an empty text, and the link
// switched off. The fourth is a proper one and shows that the same notifier does paste once the
// link is on again.
TEST_F(NotifierTest, NotifyCheckoutRunsInTheBackgroundOnlyWhenItShould) {
    Members(3);
    auto notifier = Make();
    notifier->NotifyCheckout(0, "walk-in");
    notifier->NotifyCheckout(1, "");
    tc_.cfg->Set(keys::WechatAutoOpenPos, false);
    notifier->NotifyCheckout(2, "link off");
    tc_.cfg->Set(keys::WechatAutoOpenPos, true);
    notifier->NotifyCheckout(3, "结账");
    // The call returns before its task has finished, so the result is polled; 20 seconds is the
    // limit, and the loop ends as soon as the text arrives.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (desktop_->Pasted(103).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(desktop_->Pasted(103), std::vector<std::string>{"结账"});
    // Member 3 alone was looked up; a refused call that had gone on to read its member would have
    // left its id here even if nothing was pasted.
    EXPECT_EQ(members_->Looked(), std::vector<uint64_t>{3});
}

}  // namespace
}  // namespace tellam::service
