/*
 * Checks how a request to open the main page becomes a route, in two layers. The first test calls
 * buildMainPageRoute directly from a table, with the account flag as an argument. The fixture's
 * tests go through Open instead, with a session manager, an in-memory log sink and a lambda
 * standing in for the window opener. On that path the session, the role and the presence of an
 * opener are settled before the page is looked at, the opener then gets the finished route, and
 * the audit record follows only when the opener answers Ok.
 */
#include "controller/connector/connector_actions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "infra/logger/logger.h"
#include "infra/session/session_manager.h"
#include "testing/main_page_requests.h"

namespace tellam::controller {
namespace {

namespace cn = infra::connector;
using cn::WindowKind;

using testing::CreateForm;
using testing::MainPage;

TEST(BuildMainPageRoute, RoutesAndRefusalsOfEachRequest) {
    struct Case {
        const char* what;
        bool superAccount;
        cn::MainPageRequest req;
        std::string route;  // the route, or the refusal's text
        bool ok = true;
    };
    // Takes the request by value and returns the changed copy, so a table row can set fields that
    // MainPage and CreateForm have no argument for and still be one expression.
    auto with = [](cn::MainPageRequest r, auto set) {
        set(r);
        return r;
    };
    const Case cases[] = {
        {"nothing: the main window alone", false, {}, ""},
        {"a tab without a page", false, MainPage("", "store"),
         "page 为空时只打开主窗口，不能同时传 settingsTab、action 或预填字段", false},
        {"an amount without a page", false, with(MainPage(""), [](auto& r) { r.GiftAmtCents = 1; }),
         "page 为空时只打开主窗口，不能同时传 settingsTab、action 或预填字段", false},
        {"a page", false, MainPage("tradeRecords"), "/trade-records"},
        {"a page left out of the description", false, MainPage("employees"), "/employees"},
        {"an open action", false, MainPage("levels", "", "open"), "/levels"},
        {"a page it lacks", false, MainPage("Members"), "页面不支持：请使用工具描述里列出的 page 值", false},
        {"a tab on another page", false, MainPage("members", "store"), "settingsTab 只能与 page=settings 一起使用", false},
        {"create on a list page", false, CreateForm("levels"), "action=create 只支持 page=items 或 packs", false},
        {"an unknown action", false, MainPage("items", "", "edit"), "action 不支持：可用 open（默认）或 create", false},
        {"a value without create", false, with(MainPage("items"), [](auto& r) { r.Remark = "x"; }),
         "只有 action=create 才能传预填字段", false},
        {"the settings window", false, MainPage("settings"), "/settings"},
        {"a tab by its key", false, MainPage("settings", "store"), "/settings?tab=store"},
        {"a section stays named as asked", false, MainPage("settings", "connector"),
         "/settings?tab=connector"},
        {"a tab it lacks", true, MainPage("settings", "Store"), "设置标签不支持：请使用工具描述里列出的 settingsTab 值", false},
        {"a founder's tab to a manager", false, MainPage("settings", "db"), "该设置分区仅创始人可见", false},
        {"the other founder's tab", false, MainPage("settings", "aftersale"), "该设置分区仅创始人可见", false},
        {"a founder's tab to account 1", true, MainPage("settings", "db"), "/settings?tab=db"},
        {"an empty new-item form", false, CreateForm("items"), "/items?action=create"},
        {"a new item, keys in order, the blank encoded", false,
         with(CreateForm("items", "洗 剪"),
              [](auto& r) {
                  // The fields are set in another order than the route lists them. The action
                  // leads the query and the other keys follow sorted by name, so colorKey comes
                  // out ahead of memberPriceCents although it is set after it.
                  r.NormalPriceCents = 3800;
                  r.MemberPriceCents = 3000;
                  r.ColorKey = "red";
                  // The ampersand has to arrive as %26. Left bare, it would end the remark after
                  // "a" and start a new parameter "b".
                  r.Remark = "a&b";
              }),
         "/items?action=create&colorKey=red&memberPriceCents=3000&name=%E6%B4%97+%E5%89%AA&normalPriceCents=3800&"
         "remark=a%26b"},
        {"a new pack; amounts below 1 fen stay out", false,
         with(CreateForm("packs", "充 500 送 60"),
              [](auto& r) {
                  r.RechargeAmtCents = 50000;
                  // Zero counts as not given, so the expected route has no giftAmtCents at all
                  // rather than giftAmtCents=0.
                  r.GiftAmtCents = 0;
              }),
         "/packs?action=create&name=%E5%85%85+500+%E9%80%81+60&rechargeAmtCents=50000"},
        {"a new pack with its gift", false,
         with(CreateForm("packs"),
              [](auto& r) {
                  r.RechargeAmtCents = 50000;
                  // With 6000 the key appears, and it sorts ahead of rechargeAmtCents although it
                  // is set second.
                  r.GiftAmtCents = 6000;
              }),
         "/packs?action=create&giftAmtCents=6000&rechargeAmtCents=50000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = buildMainPageRoute(c.superAccount, c.req);
        // A row whose outcome differs ends the whole test here, so the rows after it do not run.
        // The message prints the route or the refusal, whichever the call gave.
        ASSERT_EQ(got.has_value(), c.ok) << (got ? *got : got.error().Text());
        // One comparison serves both outcomes, because the route column holds the refusal's text
        // when ok is false. The empty route of the first row is a success, which is why ok is
        // checked separately.
        EXPECT_EQ(got ? *got : got.error().Text(), c.route);
    }
}

// The main page through the actions, with no controller: the session, the
// opener and the audit line.
class MainPageActions : public ::testing::Test {
protected:
    // Puts an account straight into the session, id 5 becoming "u5". A second call replaces the
    // account, which lets a test change the role halfway. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void LogIn(uint64_t id, std::string role) {
        ASSERT_TRUE(sessions_->Set({id, "u" + std::to_string(id), "", std::move(role), std::chrono::system_clock::now()}));
    }

    Result<cn::WindowResult> Open(cn::MainPageRequest page) {
        cn::WindowRequest r;
        r.Kind = WindowKind::MainPage;
        r.MainPage = std::move(page);
        return actions_->Open(base::Context::Background(), r);
    }

    // Finds the records by their message text, so a changed message would make the "no audit"
    // checks pass for the wrong reason. The ordered type keeps the keys as they were written,
    // which the check of their order relies on.
    std::vector<nlohmann::ordered_json> Audits() const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& rec : sink_->Records())
            if (rec["msg"] == "连接器打开窗口") out.push_back(rec);
        return out;
    }

    // The members are initialised in the order they are declared, and each of the next three uses
    // an earlier one: the logger needs the sink, the session manager the logger, and the actions
    // both the logger and the sessions.
    std::shared_ptr<infra::logger::MemorySink> sink_ = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log_ = std::make_shared<infra::logger::Logger>(sink_);
    std::shared_ptr<infra::session::SessionManager> sessions_ =
        std::make_shared<infra::session::SessionManager>(log_, std::filesystem::path());
    // The six null arguments limit these tests to paths that do without them, which are the main
    // page and the refusal of an unknown kind.
    std::shared_ptr<ConnectorActions> actions_ =
        NewConnectorActions(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, sessions_, log_);
    // Holds each route handed to the opener, including those it then answers with a failure.
    std::vector<std::string> routes_;
    // Read when the opener runs, not when it is installed, so a test can change the answer between
    // two calls.
    Status answer_ = Ok();
};

// Sends the same bad page four times and clears one obstacle after each refusal. The error text
// therefore shows the order of the checks: no session, too low a role, no opener, and only then
// the page.
TEST_F(MainPageActions, TheSessionAndTheOpenerComeBeforeTheRoute) {
    auto refused = Open(MainPage("nope"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().Text(), "请先登录禾岚会员管理系统后再使用 AI 连接器");

    LogIn(5, "cashier");
    refused = Open(MainPage("nope"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().Text(), "请使用店长或超管账号登录后使用 AI 连接器");

    LogIn(5, "manager");
    refused = Open(MainPage("nope"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().Text(), "主界面打开能力尚未就绪，请重启应用后再试");

    actions_->SetMainPageOpener([this](const std::string& route) {
        routes_.push_back(route);
        return answer_;
    });
    refused = Open(MainPage("nope"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().Text(), "页面不支持：请使用工具描述里列出的 page 值");
    // A page that gives no route must not reach the opener, not even with an empty route, since
    // that would open the main window alone.
    EXPECT_TRUE(routes_.empty());
    EXPECT_TRUE(Audits().empty());
}

TEST_F(MainPageActions, OneAuditLineAfterTheWindowOpenedAndNoneAfterAFailure) {
    actions_->SetMainPageOpener([this](const std::string& route) {
        routes_.push_back(route);
        return answer_;
    });
    // Account 1 needs no manager role, and may open the founder's tabs.
    LogIn(1, "cashier");
    answer_ = Fail("主窗口尚未就绪，请稍后重试");
    auto failed = Open(MainPage("settings", "db"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().Text(), "主窗口尚未就绪，请稍后重试");
    EXPECT_TRUE(Audits().empty());

    answer_ = Ok();
    cn::MainPageRequest pack = CreateForm("packs", "充 500 送 60");
    pack.RechargeAmtCents = 50000;
    auto opened = Open(pack);
    ASSERT_TRUE(opened) << opened.error().Text();
    EXPECT_EQ(opened->Window, "新增充值套餐");
    // Two, because the refused attempt had also reached the opener and left "/settings?tab=db" at
    // index 0. The pack's route is therefore at index 1.
    ASSERT_EQ(routes_.size(), 2u);
    EXPECT_EQ(routes_[1], "/packs?action=create&name=%E5%85%85+500+%E9%80%81+60&rechargeAmtCents=50000");

    const auto audits = Audits();
    ASSERT_EQ(audits.size(), 1u);
    EXPECT_EQ(audits[0]["level"], "INFO");
    std::vector<std::string> keys;
    for (auto it = audits[0].begin(); it != audits[0].end(); ++it) keys.push_back(it.key());
    // Takes the last ten keys, so the record's own fields such as level and msg stay out of the
    // comparison. An attribute added to or dropped from the audit line shifts this window and
    // fails the test.
    const std::vector<std::string> attrs(keys.end() - 10, keys.end());
    EXPECT_EQ(attrs, (std::vector<std::string>{"kind", "memberId", "billId", "cardId", "serviceId", "page",
                                               "settingsTab", "action", "hasPrefill", "adminId"}));
    EXPECT_EQ(audits[0]["kind"], "mainPage");
    EXPECT_EQ(audits[0]["page"], "packs");
    EXPECT_EQ(audits[0]["action"], "create");
    // The audit line says only that values were prefilled. Neither the pack's name nor its amount
    // is among the ten attributes.
    EXPECT_EQ(audits[0]["hasPrefill"], true);
    EXPECT_EQ(audits[0]["adminId"], 1);
}

TEST_F(MainPageActions, AKindItDoesNotKnowOpensNothing) {
    LogIn(1, "manager");
    cn::WindowRequest r;
    // A value outside the named kinds, as a cast from a number can produce. No opener is installed
    // here, and the answer is still the refusal of the kind.
    r.Kind = static_cast<WindowKind>(99);
    auto refused = actions_->Open(base::Context::Background(), r);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().Text(), "不支持打开该窗口");
    EXPECT_TRUE(Audits().empty());
}

}  // namespace
}  // namespace tellam::controller
