// The window tools as an AI client meets them: each tool's checks in their
// order against the precheck, the request the opener is handed, and what
// comes back.
#include "infra/connector/window_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "infra/connector/window_pages.h"
#include "platform/sql/errors.h"
#include "testing/connector_probe.h"
#include "testing/mcp_client.h"

namespace tellam::infra::connector {
namespace {

using json = nlohmann::json;

// Stands in for the desktop's opener: it keeps a copy of each request and answers as the test has
// set. The request is stored before the answer is looked at, so a refused opening is recorded as
// well.
struct RecordingOpener : Opener {
    Result<WindowResult> Open(const base::Context&, const WindowRequest& r) override {
        std::lock_guard lock(mu);
        requests.push_back(r);
        if (!answer) return Fail(answer.error());
        // Fixed texts, which the request test expects back word for word in structuredContent.
        return WindowResult{"某窗口", "已打开。"};
    }
    std::mutex mu;
    std::vector<WindowRequest> requests;
    ::tellam::Status answer = Ok();
};

// Limits the manager to the window tools, which is why the publishing test can expect exactly five
// in the list.
ManagerOptions WindowToolsOnly() {
    ManagerOptions o;
    o.tools = [] {
        return std::vector<Tool>{OpenMemberWindowTool(), OpenCashierWindowTool(), OpenRecordWindowTool(),
                                 OpenMemberCreateTool(), OpenMainPageTool()};
    };
    return o;
}

class WindowToolsTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
    // that did not start. The opener is installed after the start.
    void SetUp() override {
        ASSERT_TRUE(probe_.Start());
        probe_.manager->SetOpener(opener_);
    }

    // The error text of a call, or "" when it succeeded.
    std::string ErrorOf(std::string_view tool, const json& args) {
        // A result without isError counts as a success. For an error the text is taken from the
        // first content item.
        const json r = client_.CallTool(tool, args);
        if (!r.value("isError", false)) return "";
        return r["content"][0]["text"].get<std::string>();
    }

    // Members are built in the order they are declared, and client_ takes its port and key from
    // probe_, so probe_ has to stay above it.
    testing::ConnectorProbe probe_{WindowToolsOnly()};
    // Shared between the manager and the test, so the test can change the answer and read the
    // requests while the manager still holds the opener.
    std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
    testing::McpClient client_{probe_.port, probe_.key};
};

TEST_F(WindowToolsTest, EachToolTurnsItsArgumentsIntoOneRequest) {
    struct Case {
        std::string tool;
        json args;
        WindowKind kind;
        // The IDs default to 0, so a row lists them only up to the one it expects. The row ending
        // in 0, 4 means member 0 and bill 4, with card and service left at 0.
        uint64_t member = 0, bill = 0, card = 0, service = 0;
    };
    const Case cases[] = {
        {"open_member_window", {{"action", "detail"}, {"memberId", 7}}, WindowKind::MemberDetail, 7},
        {"open_member_window", {{"action", "edit"}, {"memberId", 7}}, WindowKind::MemberEdit, 7},
        {"open_member_window", {{"action", "timesCardOpen"}, {"memberId", 7}}, WindowKind::TimesCardOpen, 7},
        {"open_cashier_window", {{"action", "pos"}}, WindowKind::Pos},
        {"open_cashier_window", {{"action", "recharge"}, {"memberId", 9}}, WindowKind::Recharge, 9},
        {"open_cashier_window", {{"action", "withdrawal"}, {"memberId", 0}}, WindowKind::Withdrawal},
        {"open_record_window", {{"kind", "bill"}, {"id", 4}}, WindowKind::BillDetail, 0, 4},
        {"open_record_window", {{"kind", "timesCard"}, {"id", 4}}, WindowKind::TimesCardDetail, 0, 0, 4},
        {"open_record_window", {{"kind", "timedService"}, {"id", 4}}, WindowKind::TimedServiceDetail, 0, 0, 0, 4},
        {"open_member_create", json::object(), WindowKind::MemberCreate},
        {"open_main_page", json::object(), WindowKind::MainPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + " " + c.args.dump());
        const json r = client_.CallTool(c.tool, c.args);
        ASSERT_FALSE(r.value("isError", false)) << r.dump();
        EXPECT_EQ(r["structuredContent"], json({{"window", "某窗口"}, {"message", "已打开。"}}));
        // Must stop the test when nothing was recorded, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(opener_->requests.empty());
        // A copy, not a reference: the clear() on the next line destroys the stored request.
        // Clearing makes sure the following case cannot pass on a request left over from this one.
        const WindowRequest got = opener_->requests.back();
        opener_->requests.clear();
        EXPECT_EQ(got.Kind, c.kind);
        // The four IDs are compared for each row, so an ID that lands in the wrong field fails
        // twice: once where it is missing and once where it should be 0.
        EXPECT_EQ(got.MemberID, c.member);
        EXPECT_EQ(got.BillID, c.bill);
        EXPECT_EQ(got.CardID, c.card);
        EXPECT_EQ(got.ServiceID, c.service);
    }
}

// Rows with two mistakes fix the order of the checks. Action "nope" with member 0 gets the
// action's text, whereas kind "nope" with record 0 gets the ID's. A bad phone beside an overlong
// nickname gets the phone's, and that nickname beside gender "Male" gets the nickname's.
TEST_F(WindowToolsTest, ArgumentRefusalsInTheirOrder) {
    // Exactly at the limit of both the nickname and the prefill word, so one more letter makes 51
    // and must be refused.
    const std::string fifty(50, 'a');
    struct Case {
        std::string tool;
        json args;
        std::string error;
    };
    const Case cases[] = {
        {"open_member_window", {{"action", "Detail"}, {"memberId", 3}}, "会员窗口动作不支持：可用 detail、edit、timesCardOpen"},
        {"open_member_window", {{"action", " detail"}, {"memberId", 3}}, "会员窗口动作不支持：可用 detail、edit、timesCardOpen"},
        {"open_member_window", {{"action", "nope"}, {"memberId", 0}}, "会员窗口动作不支持：可用 detail、edit、timesCardOpen"},
        {"open_member_window", {{"action", "detail"}, {"memberId", 0}}, "会员 ID 必须大于 0；可先用 search_members 按手机号或昵称查得"},
        {"open_cashier_window", {{"action", "POS"}}, "资金窗口动作不支持：可用 recharge、withdrawal、pos"},
        {"open_record_window", {{"kind", "nope"}, {"id", 0}}, "记录 ID 必须大于 0；可先用对应的列表工具查得"},
        {"open_record_window", {{"kind", "Bill"}, {"id", 2}}, "记录类型不支持：可用 bill、timesCard、timedService"},
        {"open_member_create", {{"phone", "1380000000"}}, "手机号格式不正确：应为 1 开头的 11 位数字，如 13800000000"},
        {"open_member_create", {{"phone", "1380000000a"}}, "手机号格式不正确：应为 1 开头的 11 位数字，如 13800000000"},
        {"open_member_create", {{"phone", "23800000000"}}, "手机号格式不正确：应为 1 开头的 11 位数字，如 13800000000"},
        {"open_member_create", {{"phone", "x"}, {"nickname", fifty + "a"}}, "手机号格式不正确：应为 1 开头的 11 位数字，如 13800000000"},
        {"open_member_create", {{"nickname", fifty + "a"}, {"gender", "Male"}}, "昵称过长：最多 50 个字符"},
        {"open_member_create", {{"gender", "Male"}}, "性别取值不支持：可用 male（男）、female（女）、secret（保密）"},
        {"open_member_create", {{"birthday", "1990-02-30"}}, "生日格式不正确：应为 YYYY-MM-DD，如 1990-05-20"},
        {"open_member_create", {{"birthday", "1990-5-20"}}, "生日格式不正确：应为 YYYY-MM-DD，如 1990-05-20"},
        {"open_member_create", {{"remark", std::string(256, 'r')}}, "备注过长：最多 255 个字符"},
        {"open_member_create", {{"prefill", fifty + "b"}}, "预填内容过长，最多 50 个字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + " " + c.args.dump());
        EXPECT_EQ(ErrorOf(c.tool, c.args), c.error);
    }
    // Holds for the whole table: not one refused call may have reached the opener.
    EXPECT_TRUE(opener_->requests.empty());
}

TEST_F(WindowToolsTest, TheNewMemberValuesArriveTrimmed) {
    // 50 characters but 52 bytes in UTF-8, so it is accepted only if characters are counted. It is
    // sent with a blank on each side, 52 characters in all, so trimming has to come before the
    // length check.
    const std::string nickname = "林" + std::string(49, 'x');
    ASSERT_EQ(ErrorOf("open_member_create", {{"phone", " 13800000000 "},
                                             {"nickname", " " + nickname + " "},
                                             {"gender", "secret"},
                                             {"birthday", " 2000-02-29 "},
                                             {"remark", std::string(255, 'r')},
                                             {"prefill", "\t林\u3000"}}),
              "");
    ASSERT_EQ(opener_->requests.size(), 1u);
    // The birthday sent is a real leap day, and the prefill word is wrapped in a tab and an
    // ideographic space, so trimming has to handle more than ASCII blanks.
    const MemberCreatePrefill& p = opener_->requests[0].CreatePrefill;
    EXPECT_EQ(p.Phone, "13800000000");
    EXPECT_EQ(p.Nickname, nickname);
    EXPECT_EQ(p.Gender, "secret");
    EXPECT_EQ(p.Birthday, "2000-02-29");
    EXPECT_EQ(p.Remark.size(), 255u);
    EXPECT_EQ(p.Prefill, "林");
    // No levelId was sent; the request then carries 0, which is the value that skips the level
    // lookup.
    EXPECT_EQ(p.LevelID, 0u);
}

// A reader of member levels alone.
struct LevelsReader : Reader {
    // The shop it describes has a single level, ID 3. Reads are counted before the answer is
    // checked, so failing reads count too.
    Result<std::vector<LevelOutput>> ListMemberLevels(const base::Context&) override {
        ++reads;
        if (!answer) return Fail(answer.error());
        LevelOutput gold;
        gold.ID = 3;
        gold.Name = "金卡";
        return std::vector<LevelOutput>{gold};
    }
    std::atomic<int> reads{0};
    ::tellam::Status answer = Ok();
};

TEST_F(WindowToolsTest, ANewMembersLevelMustBeOneTheShopHas) {
    auto levels = std::make_shared<LevelsReader>();
    probe_.manager->SetReader(levels);
    // 7 is not in the list, so this call costs the first read and is refused.
    EXPECT_EQ(ErrorOf("open_member_create", {{"levelId", 7}}),
              "会员等级不存在：ID 7；请先用 list_member_levels 查询可用的等级 ID");
    // The checks of the texts come first.
    EXPECT_EQ(ErrorOf("open_member_create", {{"levelId", 7}, {"gender", "x"}}),
              "性别取值不支持：可用 male（男）、female（女）、secret（保密）");
    // Still one read after two calls: the second was stopped by its gender before the level was
    // looked up.
    EXPECT_EQ(levels->reads, 1);
    // The level exists, so the window opens; this is the second read.
    EXPECT_EQ(ErrorOf("open_member_create", {{"levelId", 3}}), "");
    ASSERT_EQ(opener_->requests.size(), 1u);
    EXPECT_EQ(opener_->requests[0].CreatePrefill.LevelID, 3u);
    EXPECT_EQ(ErrorOf("open_member_create", {{"levelId", 0}}), "");
    EXPECT_EQ(levels->reads, 2) << "level 0 is not looked up";

    // Two failures of the same read with different outcomes: a busy database keeps its own
    // message, while an error with raw SQL text is replaced by kLevelCheckFailure, so the table
    // name does not reach the client.
    levels->answer = Fail(platform::sql::ErrBusy);
    EXPECT_EQ(ErrorOf("open_member_create", {{"levelId", 3}}), "数据库忙，请稍后重试");
    levels->answer = Fail("no such table: member_levels");
    EXPECT_EQ(ErrorOf("open_member_create", {{"levelId", 3}}), "校验会员等级失败，请稍后重试");
    // With no reader a level cannot be checked and the call is refused, while the next call, which
    // names no level, still opens.
    probe_.manager->SetReader(nullptr);
    EXPECT_EQ(ErrorOf("open_member_create", {{"levelId", 3}}), "AI 连接器数据源尚未就绪");
    EXPECT_EQ(ErrorOf("open_member_create", {{"nickname", "林"}}), "") << "no level, no reader needed";
    // The three openings are level 3, level 0 and the nickname alone. The refused calls added
    // none.
    EXPECT_EQ(opener_->requests.size(), 3u);
}

TEST_F(WindowToolsTest, MainPageRequestsAreCheckedInOrder) {
    // The full list as the error for an unknown page prints it, joined with "、". It includes
    // employees and employeeLevels, which the tool's description leaves out.
    const std::string keys =
        "dashboard、members、bills、rechargeRecords、withdrawalRecords、tradeRecords、balanceStats、timesCards、"
        "timesCardTemplates、timedServices、timedServiceTables、timedServiceTemplates、items、packs、levels、admins、"
        "employees、employeeLevels、settings";
    struct Case {
        json args;
        std::string error;
    };
    // Several rows carry two mistakes and expect the text of the earlier check: page before tab,
    // tab before action, name before remark. The first three show that without a page even the
    // default action "open" is refused, and that an amount of -1 counts as a prefill.
    const Case cases[] = {
        {{{"settingsTab", "store"}}, "page 为空时只打开主窗口，不能同时传 settingsTab、action 或预填字段"},
        {{{"action", "open"}}, "page 为空时只打开主窗口，不能同时传 settingsTab、action 或预填字段"},
        {{{"giftAmtCents", -1}}, "page 为空时只打开主窗口，不能同时传 settingsTab、action 或预填字段"},
        {{{"page", "Members"}, {"settingsTab", "x"}}, "页面不支持：Members；可用 " + keys},
        {{{"page", "members"}, {"settingsTab", "store"}}, "settingsTab 只能与 page=settings 一起使用"},
        {{{"page", "settings"}, {"settingsTab", "Store"}, {"action", "bogus"}},
         "设置标签不支持：Store；可用 store、prefs、shortcuts、template、print、external、reminder、aftersale、db"},
        {{{"page", "items"}, {"action", "open"}, {"name", "x"}}, "只有 action=create 才能传预填字段"},
        {{{"page", "items"}, {"memberPriceCents", 5}}, "只有 action=create 才能传预填字段"},
        {{{"page", "levels"}, {"action", "create"}}, "action=create 只支持 page=items 或 packs"},
        {{{"page", "items"}, {"action", "create"}, {"name", std::string(101, 'n')}, {"remark", std::string(256, 'r')}},
         "名称过长：最多 100 个字符"},
        {{{"page", "items"}, {"action", "create"}, {"remark", std::string(256, 'r')}}, "备注过长：最多 255 个字符"},
        {{{"page", "packs"}, {"action", "create"}, {"normalPriceCents", 100}},
         "消费项目字段不能用于充值套餐：可用 name、rechargeAmtCents、giftAmtCents、remark"},
        {{{"page", "packs"}, {"action", "create"}, {"colorKey", "red"}},
         "消费项目字段不能用于充值套餐：可用 name、rechargeAmtCents、giftAmtCents、remark"},
        {{{"page", "packs"}, {"action", "create"}, {"rechargeAmtCents", 10000001}},
         "充值金额超出范围：单位为分，允许 1 到 10000000"},
        {{{"page", "packs"}, {"action", "create"}, {"rechargeAmtCents", -5}}, "充值金额超出范围：单位为分，允许 1 到 10000000"},
        {{{"page", "packs"}, {"action", "create"}, {"giftAmtCents", -1}}, "赠送金额超出范围：单位为分，允许 0 到 10000000"},
        {{{"page", "items"}, {"action", "create"}, {"giftAmtCents", 1}},
         "充值套餐字段不能用于消费项目：可用 name、normalPriceCents、memberPriceCents、colorKey、remark"},
        {{{"page", "items"}, {"action", "create"}, {"normalPriceCents", 10000001}}, "散客价超出范围：单位为分，允许 1 到 10000000"},
        {{{"page", "items"}, {"action", "create"}, {"memberPriceCents", -1}}, "会员价超出范围：单位为分，允许 0 到 10000000"},
        {{{"page", "items"}, {"action", "create"}, {"colorKey", "Red"}},
         "卡片背景色不支持：可用 blue、cyan、green、lime、purple、magenta、red、volcano"},
        {{{"page", "items"}, {"action", "Create"}}, "action 不支持：可用 open（默认）或 create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        EXPECT_EQ(ErrorOf("open_main_page", c.args), c.error);
    }
    // Has to be empty here for another reason as well: the accepted calls below are found by their
    // position in this list.
    EXPECT_TRUE(opener_->requests.empty());

    // Accepted as they are, trimmed, amounts unchanged.
    const json accepted[] = {
        {{"page", " employees "}},
        {{"page", "settings"}, {"settingsTab", " connector "}},
        {{"page", "settings"}, {"settingsTab", "db"}},
        {{"page", "items"}, {"action", "create"}, {"name", " 洗 剪 "}, {"normalPriceCents", 10000000},
         {"memberPriceCents", 0}, {"colorKey", "volcano"}},
        {{"page", "packs"}, {"action", "create"}, {"name", "充 500 送 60"}, {"rechargeAmtCents", 50000},
         {"giftAmtCents", 6000}, {"remark", std::string(255, 'r')}},
    };
    // Each success adds one request and nothing is cleared in between, so requests[i] belongs to
    // accepted[i]. The rows include edge values that must pass: a normal price of 10000000, a
    // member price of 0 and a remark of 255 characters.
    for (const json& a : accepted) EXPECT_EQ(ErrorOf("open_main_page", a), "") << a.dump();
    ASSERT_EQ(opener_->requests.size(), 5u);
    // Sent as " employees ": the page is trimmed before it is looked up, otherwise it would be
    // refused as unknown.
    EXPECT_EQ(opener_->requests[0].MainPage.Page, "employees");
    EXPECT_EQ(opener_->requests[1].MainPage.SettingsTab, "connector");
    // Only the outer blanks go; the one inside the name stays.
    EXPECT_EQ(opener_->requests[3].MainPage.Name, "洗 剪");
    const MainPageRequest& pack = opener_->requests[4].MainPage;
    // Amounts pass through in cents without scaling, so the 500 yuan named in the pack arrive as
    // 50000.
    EXPECT_EQ(pack.RechargeAmtCents, 50000);
    EXPECT_EQ(pack.GiftAmtCents, 6000);
    EXPECT_TRUE(pack.HasPrefill());
}

TEST_F(WindowToolsTest, SomeChecksComeBeforeThePrecheckAndSomeAfter) {
    // Makes the precheck fail for the first part of the test. A row that expects another text
    // therefore proves its check runs before the precheck, and a row that expects the login text
    // proves the precheck was reached first.
    probe_.access = [] { return ::tellam::Status(Fail("请先登录禾岚会员管理系统后再使用 AI 连接器")); };
    const std::string login = "请先登录禾岚会员管理系统后再使用 AI 连接器";
    struct Case {
        std::string tool;
        json args;
        std::string error;
    };
    // The row with action "edit" and member 3 has nothing wrong in its arguments, so it shows that
    // the precheck does refuse. Phone "1" and page "nope" are both invalid, yet the login text
    // hides them.
    const Case cases[] = {
        // The caller's own mistakes, told whatever the desktop's state.
        {"open_member_window", {{"action", "nope"}, {"memberId", 3}}, "会员窗口动作不支持：可用 detail、edit、timesCardOpen"},
        {"open_member_window", {{"action", "edit"}, {"memberId", 0}}, "会员 ID 必须大于 0；可先用 search_members 按手机号或昵称查得"},
        {"open_cashier_window", {{"action", "nope"}}, "资金窗口动作不支持：可用 recharge、withdrawal、pos"},
        {"open_record_window", {{"kind", "bill"}, {"id", 0}}, "记录 ID 必须大于 0；可先用对应的列表工具查得"},
        {"open_record_window", {{"kind", "nope"}, {"id", 1}}, "记录类型不支持：可用 bill、timesCard、timedService"},
        {"open_member_window", {{"action", "edit"}, {"memberId", 3}}, login},
        // The checks of a new member's values and of a page come after it.
        {"open_member_create", {{"phone", "1"}}, login},
        {"open_main_page", {{"page", "nope"}}, login},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + " " + c.args.dump());
        EXPECT_EQ(ErrorOf(c.tool, c.args), c.error);
    }
    probe_.manager->Stop();
    ASSERT_TRUE(probe_.Start());
    // The second part turns the situation round: access is granted but no opener is installed. The
    // empty arguments pass the page checks, so the call gets as far as OpenWindow and stops at the
    // missing opener.
    probe_.manager->SetOpener(nullptr);
    probe_.access = [] { return Ok(); };
    EXPECT_EQ(ErrorOf("open_main_page", json::object()), "AI 连接器开窗能力尚未就绪，请重启应用后再试");
    // Covers both parts, as the recorder was not cleared between them.
    EXPECT_TRUE(opener_->requests.empty());
}

TEST_F(WindowToolsTest, TheOpenersFailureReachesTheClientUnchangedAndIsLogged) {
    // The fake gives this answer whatever the member ID, so 404 plays no part in the failure; what
    // counts is that the text comes back without a wrapper.
    opener_->answer = Fail("会员不存在");
    EXPECT_EQ(ErrorOf("open_member_window", {{"action", "detail"}, {"memberId", 404}}), "会员不存在");
    opener_->answer = Ok();
    EXPECT_EQ(ErrorOf("open_cashier_window", {{"action", "pos"}}), "");

    std::vector<std::string> logged;
    // The sink may hold other records, so only the two messages of a tool call are kept, each
    // joined with its tool's name.
    for (const auto& rec : probe_.logSink->Records()) {
        if (rec["msg"] == "连接器工具调用" || rec["msg"] == "连接器工具调用失败") {
            logged.push_back(rec["msg"].get<std::string>() + " " + rec["tool"].get<std::string>());
        }
    }
    // One line per call, in call order, with the failed opening logged under its own message. The
    // names are those the handlers pass to OpenWindow.
    EXPECT_EQ(logged, (std::vector<std::string>{"连接器工具调用失败 open_member_window", "连接器工具调用 open_cashier_window"}));
}

TEST_F(WindowToolsTest, TheToolsArePublishedWithTheWindowHintsAndTheirTables) {
    const json tools = client_.ListTools()["tools"];
    ASSERT_EQ(tools.size(), 5u);
    for (const json& t : tools) {
        // Not marked read-only although the tools change no data, while idempotentHint is true:
        // the four values are expected alike on each window tool.
        EXPECT_EQ(t["annotations"]["readOnlyHint"], false) << t["name"];
        EXPECT_EQ(t["annotations"]["idempotentHint"], true) << t["name"];
        EXPECT_EQ(t["annotations"]["destructiveHint"], false) << t["name"];
        EXPECT_EQ(t["annotations"]["openWorldHint"], false) << t["name"];
        EXPECT_EQ(t["outputSchema"]["required"], json({"window", "message"})) << t["name"];
    }
    // Searched by name, so the test does not depend on the order in which tools are listed. The
    // check against end() must come before the iterator is dereferenced.
    auto it = std::ranges::find_if(tools, [](const json& t) { return t["name"] == "open_main_page"; });
    ASSERT_NE(it, tools.end());
    const json& main = *it;

    std::string tabText = "可选。仅 page=settings 时有效：";
    // The expected text is rebuilt from kSettingsTabs, so a tab added to the table must show up in
    // the published schema without a change here. The separator is skipped at index 0 and so
    // stands only between entries.
    for (std::size_t i = 0; i < kSettingsTabs.size(); ++i) {
        if (i) tabText += "；";
        tabText += std::string(kSettingsTabs[i].key) + " " + std::string(kSettingsTabs[i].description);
    }
    tabText += "。不传落门店信息";
    EXPECT_EQ(main["inputSchema"]["properties"]["settingsTab"]["description"], tabText);
    // An absent "required" and an empty one both mean that no argument is compulsory, so either is
    // accepted.
    EXPECT_EQ(main["inputSchema"].value("required", json::array()), json::array());

    const std::string description = main["description"];
    EXPECT_TRUE(description.starts_with(
        "打开/唤起禾岚主窗口（不修改任何数据），并可切到指定功能页面：page 取"
        "dashboard/members/bills/rechargeRecords/withdrawalRecords/tradeRecords/balanceStats/timesCards/"
        "timesCardTemplates/timedServices/timedServiceTables/timedServiceTemplates/items/packs/levels/admins/settings"
        "；不传 page 只打开主窗口。page=settings"))
        << description;
    // Searches the whole description, beyond the opening compared above, so employees may not turn
    // up in the later sentences either.
    EXPECT_EQ(description.find("employees"), std::string::npos);
}

}  // namespace
}  // namespace tellam::infra::connector
