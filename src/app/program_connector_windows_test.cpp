// The AI connector's window tools in the running program: the pool's
// windows they bring up, the routes the main page is sent, and the audit
// line each opened window leaves (and a refused one does not).
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/shell/testdata/test_support.h"
#include "tellam/seed_config.h"
#include "testing/free_port.h"
#include "testing/mcp_client.h"
#include "testing/program_process.h"
#include "testing/temp_dir.h"

namespace tellam::app {
namespace {

using json = nlohmann::json;
using platform::shell::testing::WaitFor;

// The bridge's event stream, read on a thread of its own. What it read is
// shared with the thread, which may outlive the stream until the next
// heartbeat or the program's exit ends its read.
class EventStream {
public:
    explicit EventStream(testing::BridgedProgram& p) : p_(p) {
        // The thread is detached and may outlive this object, so it takes the shared state, port
        // and token by value and never touches the object itself.
        std::thread([state = state_, port = Port(), token = p_.Token()] {
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(60, 0);
            c.Get("/bridge/events", {{"Authorization", "Bearer " + token}}, [state](const char* data, size_t n) {
                std::lock_guard lock(state->mu);
                state->text.append(data, n);
                // Returning false ends the request. The flag is looked at only when data arrives,
                // so the thread stops at the next chunk and not at once.
                return !state->stop;
            });
        }).detach();
        // Waits for the stream's greeting, so an event sent after construction cannot be missed
        // for lack of a connection.
        EXPECT_TRUE(WaitFor([this] { return Text().find(": connected") != std::string::npos; }));
    }
    // Only raises the flag and does not wait for the thread; the state lives on until the thread
    // lets go of its share.
    ~EventStream() {
        std::lock_guard lock(state_->mu);
        state_->stop = true;
    }

    // The payloads of every event of that name so far, in order.
    std::vector<json> Payloads(std::string_view name) const {
        std::vector<json> out;
        // Works on a copy of the text, so the reading thread is not held up while the lines are
        // parsed.
        std::istringstream lines(Text());
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with("data: ")) continue;
            // Parsing without exceptions turns a last line that has only half arrived into a
            // non-object, which is skipped now and read whole by a later call.
            json e = json::parse(line.substr(6), nullptr, false);
            if (e.is_object() && e["name"] == name) out.push_back(e["data"]);
        }
        return out;
    }

    // The main page reports ready, as its script does once loaded.
    void MainPageReady() {
        httplib::Client c("127.0.0.1", Port());
        auto r = c.Post("/bridge/ready", {{"Authorization", "Bearer " + p_.Token()}}, R"({"window":"main"})",
                        "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << r->body;
    }

private:
    // The mutex guards both the text and the flag, as the reading thread and the test use them at
    // the same time.
    struct State {
        std::mutex mu;
        std::string text;
        bool stop = false;
    };

    std::string Text() const {
        std::lock_guard lock(state_->mu);
        return state_->text;
    }
    int Port() const { return std::stoi(p_.Url().substr(p_.Url().rfind(':') + 1)); }

    // Held by reference, so the program must outlive the stream.
    testing::BridgedProgram& p_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Runs the program with its connector switched on by environment variables and an administrator
// logged in. Tests call the window tools through client_, then look at the open windows, the event
// stream or the log for the effect.
class ProgramConnectorWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(p_.Start());
        LogIn("admin", build::kInitialAdminPassword);
    }

    // Also used in the middle of a test to go from the administrator to another account without
    // logging out first.
    void LogIn(const std::string& username, const std::string& password) {
        p_.Ok("Admin", "Login", json::array({{{"username", username}, {"password", password}}}));
    }

    // The structured answer of a call that must succeed.
    json Opened(std::string_view tool, const json& args) {
        // Here a missing isError flag counts as success, since the default is false.
        const json r = client_.CallTool(tool, args);
        EXPECT_FALSE(r.value("isError", false)) << tool << " " << r.dump();
        return r["structuredContent"];
    }

    // The audit lines so far.
    std::vector<json> Audits() {
        std::vector<json> out;
        std::istringstream lines(p_.Process().DataFile("logs/app.log"));
        for (std::string line; std::getline(lines, line);) {
            // The log holds one JSON record per line. A line still being written does not parse
            // and is passed over, so callers poll until the records they expect are there.
            json rec = json::parse(line, nullptr, false);
            if (rec.is_object() && rec["msg"] == "连接器打开窗口") out.push_back(rec);
        }
        return out;
    }

    // Keeps repeated titles, so a test can tell one window from two of the same name.
    std::vector<std::string> OpenTitles() {
        std::vector<std::string> out;
        for (const json& w : p_.Ok("Window", "ListOpenWindows")) out.push_back(w["title"]);
        return out;
    }

    const int port_ = testing::FreeLoopbackPort();
    const std::string key_ = "tl_windowTestKey0123456789abcdefghijklmnopqrstu";
    // These three have to be set before the program starts in SetUp. Being declared before p_,
    // they are also undone only after it is destroyed.
    testing::ScopedEnv enabled_{"TELLAM_CONNECTOR_ENABLED", "true"};
    testing::ScopedEnv portEnv_{"TELLAM_CONNECTOR_PORT", std::to_string(port_)};
    testing::ScopedEnv tokenEnv_{"TELLAM_CONNECTOR_TOKEN", key_};
    testing::BridgedProgram p_;
    testing::McpClient client_{port_, key_};
};

TEST_F(ProgramConnectorWindows, TheToolsBringUpThePoolsWindowsAndAuditEachOneOpened) {
    // No level is saved first, so this takes one the program already has.
    const uint64_t level = p_.Ok("MemberLevel", "List")[0]["id"];
    const uint64_t member =
        p_.Ok("Member", "Create", json::array({{{"phone", "13800000001"}, {"nickname", "张三"}, {"levelId", level}}}))["id"];

    EXPECT_EQ(Opened("open_member_window", {{"action", "detail"}, {"memberId", member}}),
              json({{"window", "会员详情"}, {"message", "已打开会员详情窗口，请在窗口中查看。"}}));
    EXPECT_EQ(Opened("open_cashier_window", {{"action", "pos"}})["message"], "已打开收银台窗口，请选择项目并结账。");
    // The windows that look their record up refuse one that is not there.
    EXPECT_EQ(client_.CallToolError("open_member_window", {{"action", "edit"}, {"memberId", member + 100}}), "会员不存在");
    EXPECT_EQ(client_.CallToolError("open_record_window", {{"kind", "bill"}, {"id", 404}}), "账单不存在");
    // The message repeats the refused id and names the tool that lists the valid ones.
    EXPECT_EQ(client_.CallToolError("open_member_create", {{"levelId", level + 100}}),
              "会员等级不存在：ID " + std::to_string(level + 100) + "；请先用 list_member_levels 查询可用的等级 ID");
    EXPECT_EQ(Opened("open_member_create", {{"nickname", " 李四 "}, {"levelId", level}})["window"], "新增会员");

    const std::vector<std::string> wanted = {"会员详情 · 张三", "收银台", "新增会员"};
    std::vector<std::string> titles;
    // The windows may appear after the tool has answered, so the titles are polled for up to 20
    // seconds. Each wanted title must occur exactly once; a second window of the same name fails
    // the check.
    EXPECT_TRUE(WaitFor(
        [&] {
            titles = OpenTitles();
            return std::ranges::all_of(wanted, [&](const std::string& t) { return std::ranges::count(titles, t) == 1; });
        },
        std::chrono::seconds(20)))
        << json(titles).dump();
    EXPECT_EQ(std::ranges::count(titles, "编辑会员 · 张三"), 0);

    std::vector<json> audits;
    // Waits for at least three lines, then insists on exactly three. Six calls were made, so a
    // line from any of the three refused ones would show up as a fourth.
    ASSERT_TRUE(WaitFor([&] { return (audits = Audits()).size() >= 3; }));
    ASSERT_EQ(audits.size(), 3u);
    EXPECT_EQ(audits[0]["kind"], "memberDetail");
    EXPECT_EQ(audits[0]["memberId"], member);
    EXPECT_EQ(audits[0]["adminId"], 1);
    EXPECT_EQ(audits[1]["kind"], "pos");
    EXPECT_EQ(audits[2]["kind"], "memberCreate");
    EXPECT_EQ(audits[2]["hasPrefill"], false);
}

TEST_F(ProgramConnectorWindows, TheMainPageIsSentItsRouteOnceReadyAndTheFoundersTabsStayHis) {
    // Opened before the first tool call, so the check that nothing was sent yet looks at a stream
    // that was listening.
    EventStream events(p_);
    const json pack = {{"page", "packs"},
                       {"action", "create"},
                       {"name", "充 500 送 60"},
                       {"rechargeAmtCents", 50000},
                       {"giftAmtCents", 6000}};
    EXPECT_EQ(Opened("open_main_page", pack)["window"], "新增充值套餐");
    // The fields follow in alphabetical order and not as given: action, giftAmtCents, name,
    // rechargeAmtCents. The name is percent-encoded UTF-8 with + for a space, so 充 becomes
    // %E5%85%85.
    const std::string packRoute = "/packs?action=create&giftAmtCents=6000&name=%E5%85%85+500+%E9%80%81+60&rechargeAmtCents=50000";
    // Until its page is ready the route waits.
    EXPECT_TRUE(events.Payloads("menu-navigate").empty());
    events.MainPageReady();
    ASSERT_TRUE(WaitFor([&] { return !events.Payloads("menu-navigate").empty(); }));
    // The held route comes exactly once when the page reports ready.
    EXPECT_EQ(events.Payloads("menu-navigate"), std::vector<json>{packRoute});

    // A manager who is not account 1: the founder's tabs are refused, the
    // rest go to the page at once now.
    p_.Ok("Admin", "Create", json::array({{{"username", "manager1"}, {"password", "secret1"}, {"role", "manager"}}}));
    // The connector's key stays the same; the answers change because another account is now logged
    // in.
    LogIn("manager1", "secret1");
    EXPECT_EQ(client_.CallToolError("open_main_page", {{"page", "settings"}, {"settingsTab", "db"}}),
              "该设置分区仅创始人可见");
    EXPECT_EQ(Opened("open_main_page", {{"page", "settings"}, {"settingsTab", "connector"}})["message"],
              "已打开系统设置并切换到「外部接入」中的「AI 连接器」，请在窗口中查看。");
    EXPECT_EQ(Opened("open_main_page", {{"page", "employees"}})["window"], "员工管理");
    // The first route is not sent again, and the refused settings tab leaves none between it and
    // the two that were allowed.
    const std::vector<json> routes = {packRoute, "/settings?tab=connector", "/employees"};
    EXPECT_TRUE(WaitFor([&] { return events.Payloads("menu-navigate").size() >= 3; }));
    EXPECT_EQ(events.Payloads("menu-navigate"), routes);

    std::vector<json> audits;
    ASSERT_TRUE(WaitFor([&] { return (audits = Audits()).size() >= 3; }));
    // Three windows were opened and one call refused, so three lines; the settings line is second
    // because the refusal before it wrote nothing.
    ASSERT_EQ(audits.size(), 3u);
    EXPECT_EQ(audits[0]["page"], "packs");
    EXPECT_EQ(audits[0]["hasPrefill"], true);
    EXPECT_EQ(audits[1]["settingsTab"], "connector");
    // The line carries the account logged in at the time of the call, here the manager's.
    EXPECT_NE(audits[1]["adminId"], 1);
}

}  // namespace
}  // namespace tellam::app
