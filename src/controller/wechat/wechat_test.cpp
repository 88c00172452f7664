/*
 * Drives the WeChat link and the controller that starts the WeChat client against fakes, so
 * neither needs a real chat window or an installed client. The link tests pass a chat record to
 * OnChatOpened and read the outcome in two places: the openings noted by the fake windows and the
 * entries in the log sink. The launcher tests script launcher steps as lambdas and call the
 * controller directly or through its bound service. Config, session and members belong to the
 * fixture, so a test changes them before the call it checks.
 */
#include <gtest/gtest.h>

#include <map>

#include "controller/wechat/wechat_app.h"
#include "controller/wechat/wechat_auto_pos.h"
#include "infra/config/keys.h"
#include "platform/shell/service_table.h"
#include "testing/controller_stack.h"
#include "testing/temp_config.h"

namespace tellam::controller {
namespace {

namespace keys = infra::config::keys;
using Window = platform::desktop::ChatWindow;

class FakeMembers final : public service::WechatMemberLookup {
public:
    void Add(uint64_t id, std::string nickname) {
        model::Member m;
        m.ID = id;
        m.Nickname = std::move(nickname);
        members_.push_back(m);
    }
    bool fail = false;
    // Fails for whatever id it gets, so a test whose code path came to rely on it would see an
    // error, not a member.
    Result<model::Member> GetByID(uint64_t) const override { return Fail(Error::New("未用")); }
    // Compares the whole nickname and keeps duplicates in the order they were added: 小李 yields
    // members 2 and 3. No match is a success with an empty list, which keeps it distinct from the
    // error that `fail` switches on.
    Result<std::vector<model::Member>> FindByNickname(std::string_view nickname) const override {
        if (fail) return Fail(Error::New("数据库不可用"));
        std::vector<model::Member> out;
        for (const auto& m : members_)
            if (m.Nickname == nickname) out.push_back(m);
        return out;
    }

private:
    std::vector<model::Member> members_;
};

// The link switched on with a logged-in operator, and windows that record
// what they were asked to open.
class WechatControllerTest : public ::testing::Test {
protected:
    // Members 2 and 3 share a nickname, which gives the tests a name that is not unique. The
    // openers report through Record, so opening the till for member 1 leaves "pos 1" in opened_.
    void SetUp() override {
        ASSERT_TRUE(s_.Open(testing::Engine::SQLite));
        s_.LogIn(1);
        tc_.cfg->Set(keys::WechatAutoOpenPos, true);
        members_->Add(1, "小王");
        members_->Add(2, "小李");
        members_->Add(3, "小李");
        windows_.pos = [this](uint64_t id) { return Record("pos", id); };
        windows_.memberDetail = [this](uint64_t id) { return Record("memberDetail", id); };
        windows_.recharge = [this](uint64_t id) { return Record("recharge", id); };
    }
    Status Record(const std::string& what, uint64_t id) {
        opened_.push_back(what + " " + std::to_string(id));
        return Ok();
    }
    // Builds a new link from the fixture's present fields, so a replaced opener in windows_ has to
    // be set before this is called.
    WechatAutoPos Link() {
        return WechatAutoPos(tc_.cfg, s_.log, s_.guard, members_, service::NewWechatNameMapper(tc_.cfg, s_.log),
                             windows_);
    }
    // With no records this is a null JSON value; indexing it gives null again, so a comparison on
    // "msg" fails as an ordinary expectation.
    nlohmann::ordered_json LastLog() const {
        auto r = s_.logSink->Records();
        return r.empty() ? nlohmann::ordered_json{} : r.back();
    }

    testing::ControllerStack s_;
    testing::TempConfig tc_;
    std::shared_ptr<FakeMembers> members_ = std::make_shared<FakeMembers>();
    WechatContactWindows windows_;
    std::vector<std::string> opened_;
};

TEST_F(WechatControllerTest, AutoOpenFollowsTheTitleTheTargetAndTheMatches) {
    // `opened` and `log` are checked together because an empty list alone cannot tell "none",
    // which found the member, from a name with zero or two matches. Blanks around title and target
    // are ignored but letter case is not: " recharge " opens the recharge window, "Recharge" the
    // till.
    struct Case {
        const char* name;
        const char* target;
        const char* title;
        std::vector<std::string> opened;
        const char* log;
    } cases[] = {
        {"exact nickname opens the till", "pos", "小王", {"pos 1"}, "微信联动：已打开窗口并预选会员"},
        {"blanks around the title", "", "小王 ", {"pos 1"}, "微信联动：已打开窗口并预选会员"},
        {"member detail", "memberDetail", "小王", {"memberDetail 1"}, "微信联动：已打开窗口并预选会员"},
        {"recharge", " recharge ", "小王", {"recharge 1"}, "微信联动：已打开窗口并预选会员"},
        {"wrong case is the till", "Recharge", "小王", {"pos 1"}, "微信联动：已打开窗口并预选会员"},
        {"none opens nothing", "none", "小王", {}, "微信联动：已命中会员，按设置不打开窗口"},
        {"two members, one nickname", "pos", "小李", {}, "微信联动：显示名未唯一命中会员，跳过"},
        {"nobody of that name", "pos", "小张", {}, "微信联动：显示名未唯一命中会员，跳过"},
    };
    for (const auto& c : cases) {
        opened_.clear();
        tc_.cfg->Set(keys::WechatOpenTarget, std::string(c.target));
        Link().OnChatOpened({{"title", c.title}, {"handle", 77}});
        EXPECT_EQ(opened_, c.opened) << c.name;
        EXPECT_EQ(LastLog()["msg"], c.log) << c.name;
    }
    // The two members named 小李 are counted in the log.
    tc_.cfg->Set(keys::WechatOpenTarget, std::string("pos"));
    // The loop ended on 小张, so the ambiguous name is sent once more to make its record the last
    // one.
    Link().OnChatOpened({{"title", "小李"}, {"handle", 77}});
    EXPECT_EQ(LastLog()["matched"], 2);
    EXPECT_EQ(LastLog()["contact"], "小李");
}

TEST_F(WechatControllerTest, AnUnknownTargetIsWarnedAboutWithTheRawValue) {
    tc_.cfg->Set(keys::WechatOpenTarget, std::string("Recharge"));
    Link().OnChatOpened({{"title", "小王"}, {"handle", 5}});
    auto records = s_.logSink->Records();
    // Stops the test before the indexing below could run past the end. Records are in order of
    // writing: the warning with the raw value first, then the opening with the target actually
    // used.
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0]["msg"], "微信联动：未知的打开窗口取值 Recharge，按收银台处理");
    EXPECT_EQ(records[0]["raw"], "Recharge");
    EXPECT_EQ(records[1]["target"], "pos");
}

TEST_F(WechatControllerTest, EventsThatOpenNothing) {
    struct Case {
        const char* name;
        // Runs when the row's turn comes, not when the table is built, so one row's change does
        // not disturb the rows before it.
        std::function<void()> setup;
        nlohmann::json payload;
    } cases[] = {
        {"link off", [this] { tc_.cfg->Set(keys::WechatAutoOpenPos, false); }, {{"title", "小王"}, {"handle", 1}}},
        {"not an Opened record", [] {}, {{"title", 3}}},
        {"nobody logged in", [this] { ASSERT_TRUE(s_.session->Clear()); }, {{"title", "小王"}, {"handle", 1}}},
        {"pattern matches nowhere",
         [this] {
             // 小王 lacks the "VIP-" prefix, so the pattern gives no name to look up. A title such
             // as "VIP-小王" would match, and "$1" would turn it into 小王.
             tc_.cfg->Set(keys::WechatNameMatchRegex, std::string("^VIP-(.+)$"));
             tc_.cfg->Set(keys::WechatNameReplaceTemplate, std::string("$1"));
         },
         {{"title", "小王"}, {"handle", 1}}},
        {"lookup fails", [this] { members_->fail = true; }, {{"title", "小王"}, {"handle", 1}}},
    };
    for (const auto& c : cases) {
        c.setup();
        Link().OnChatOpened(c.payload);
        EXPECT_TRUE(opened_.empty()) << c.name;
        // Turns the switch back on and logs the operator in again after the rows that undid them.
        // SetUp touches neither the failure flag nor the pattern, so those are reset by hand
        // below.
        SetUp();
        opened_.clear();
        members_->fail = false;
        tc_.cfg->Set(keys::WechatNameMatchRegex, std::string());
    }
}

TEST_F(WechatControllerTest, AFailedOpeningIsLogged) {
    // Replaces the recording opener, so the failure has to show in the log, together with the
    // member it was meant for.
    windows_.pos = [](uint64_t) -> Status { return Fail(Error::New("收银台功能尚未开放")); };
    Link().OnChatOpened({{"title", "小王"}, {"handle", 1}});
    EXPECT_EQ(LastLog()["msg"], "微信联动：打开窗口失败");
    EXPECT_EQ(LastLog()["memberId"], 1);
}

// The launcher answering as scripted, for the bound service.
std::shared_ptr<service::WechatLauncher> LauncherFailingWith(std::optional<Error> err, int* opens) {
    // Scripts a client that has no window and is not running, which leads the launcher on to
    // locating it. Only the presence of `err` counts: with one, locating fails; without one, it
    // returns an install. `opens` is kept as a pointer and must outlive the launcher.
    service::WechatLauncherSteps st;
    st.mainWindow = [] { return std::optional<Window>{}; };
    st.running = [] { return false; };
    st.locate = [err]() -> Result<service::WechatInstall> {
        if (err) return Fail(service::ErrWechatNotLocated);
        return service::WechatInstall{"path", {}, {"/x/Weixin.exe"}, "/x"};
    };
    st.start = [opens](const service::WechatInstall&) -> Status {
        ++*opens;
        return Ok();
    };
    // Counts like `start` but fails, so a successful opening with a count of one comes from
    // `start`.
    st.openURI = [opens]() -> Status {
        ++*opens;
        return Fail(service::ErrWechatNoScheme);
    };
    return std::make_shared<service::WechatLauncher>(nullptr, st);
}

TEST_F(WechatControllerTest, WechatAppStateAndOpening) {
    int opens = 0;
    auto c = NewWechatAppController(tc_.cfg, s_.guard, LauncherFailingWith(service::ErrWechatNotLocated, &opens));
    // Calling by service and method name also covers the binding and the JSON form of answers and
    // errors, which a direct call would skip.
    platform::shell::ServiceTable table;
    ASSERT_TRUE(table.Bind(BindWechatApp(c)));
    auto call = [&](const char* method) { return table.Call("WechatApp", method, nlohmann::json::array(), {}, nullptr); };

    EXPECT_EQ(call("GetWechatAppState").value(), nlohmann::json::parse(R"({"enabled":true,"supported":true})"));
    auto notInstalled = call("OpenWechatApp");
    ASSERT_FALSE(notInstalled);
    EXPECT_EQ(notInstalled.error().message, "未检测到电脑端微信，请确认已安装 Windows 版微信");
    EXPECT_EQ(notInstalled.error().cause,
              nlohmann::json::parse(R"({"kind":"notInstalled","message":"未检测到电脑端微信，请确认已安装 Windows 版微信"})"));

    tc_.cfg->Set(keys::WechatAutoOpenPos, false);
    EXPECT_EQ(call("GetWechatAppState").value(), nlohmann::json::parse(R"({"enabled":false,"supported":true})"));
    // Cleared so that the count below covers just the call made with the link switched off.
    opens = 0;
    auto off = call("OpenWechatApp");
    ASSERT_FALSE(off);
    EXPECT_EQ(off.error().message, "微信联动已关闭，无法从快捷操作打开微信");
    EXPECT_EQ(opens, 0);

    // The link is still off here, yet the message is about the login: that check comes before the
    // one on the switch.
    ASSERT_TRUE(s_.session->Clear());
    EXPECT_EQ(call("GetWechatAppState").error().message, "未登录");
    EXPECT_EQ(call("OpenWechatApp").error().message, "未登录");
}

TEST_F(WechatControllerTest, OpeningThatWorksAndOtherLauncherErrors) {
    int opens = 0;
    auto ok = NewWechatAppController(tc_.cfg, s_.guard, LauncherFailingWith(std::nullopt, &opens));
    EXPECT_TRUE(ok->OpenWechatApp());
    EXPECT_EQ(opens, 1);

    // Here the client already has a window, but focusing it fails and it is not brought to the
    // front. Locating and starting are left unscripted, as this case is about the existing window.
    service::WechatLauncherSteps st;
    st.mainWindow = [] { return std::optional<Window>{Window{5, "微信", true, 10, 10}}; };
    st.focus = [](const Window&) -> Status { return Fail(Error::New("no")); };
    st.present = [](platform::desktop::WindowId) { return false; };
    auto fg = NewWechatAppController(tc_.cfg, s_.guard, std::make_shared<service::WechatLauncher>(nullptr, st));
    auto refused = fg->OpenWechatApp();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(service::ErrWechatNotForeground));
    // This error reaches the caller as the launcher's own, without the structured cause that
    // "notInstalled" carries.
    EXPECT_EQ(refused.error().As<WechatOpenError>(), nullptr);
}

}  // namespace
}  // namespace tellam::controller
