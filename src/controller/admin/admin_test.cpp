/*
 * Runs the account controller on a real database, once for each engine. SetUp opens a
 * ControllerStack and Build wires a controller from its current parts; the tests then log in, call
 * methods and look at the session, the events, the log and the stored rows. Many of them change a
 * row with SQL behind the controller's back, to show that rights follow the account and not the
 * session. Restart imitates a new run of the program, and the last test goes through the service
 * table as the pages do.
 */
#include "controller/admin/admin.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/validation_error.h"
#include "platform/fs/atomic_file.h"
#include "platform/shell/service_table.h"
#include "testing/controller_stack.h"

namespace tellam::controller {
namespace {

using testing::Engine;

// The only failed field of a ValidationError, as "field: message".
std::string OnlyField(const Error& e) {
    // Neither fallback text can equal an expected "field: message", so a mismatch prints what
    // really came back.
    const auto* v = e.As<base::ValidationError>();
    if (v == nullptr) return "not a validation error: " + e.Text();
    if (v->Errors.size() != 1) return "entries: " + std::to_string(v->Errors.size()) + " " + v->Text();
    return v->Errors[0].Field + ": " + v->Errors[0].Message;
}

// Drops the value, so that List can stand in one table with methods that answer a plain Status.
template <class T>
Status StatusOf(const Result<T>& r) {
    if (!r) return Fail(r.error());
    return Ok();
}

// Both phone interfaces in one object, so Build can pass it for both dependencies. `issued`
// records each account a ticket was made for, which lets a test prove that a refusal came before
// the ticket store.
class FakePhone : public PhoneServer, public PhoneTicketStore {
public:
    PhoneServerStatus status;
    std::vector<uint64_t> issued;

    PhoneServerStatus Status() const override { return status; }
    Result<PhoneTicket> Issue(uint64_t id) override {
        issued.push_back(id);
        // '+', '/' and '=' have to be escaped in a URL's query, so this ticket shows whether the
        // link is encoded.
        return PhoneTicket{"t+k/=1", std::chrono::system_clock::now() + std::chrono::minutes(5)};
    }
};

class AdminControllerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // When Open answers false, ctl_ stays null and no test body may use it.
        if (!s_.Open(GetParam())) return;
        ctl_ = Build(nullptr);
    }

    // Copies the stack's parts as they are now, so it has to be called again after one of them is
    // replaced. A null phone gives a controller without phone access.
    std::shared_ptr<AdminController> Build(std::shared_ptr<FakePhone> phone) {
        AdminDeps d;
        d.admins = s_.admins;
        d.stores = s_.stores;
        d.session = s_.session;
        d.guard = s_.guard;
        d.validator = s_.validator;
        d.log = s_.log;
        d.events = s_.events;
        d.phoneServer = phone;
        d.phoneTickets = phone;
        d.clock = &base::SystemClock();
        return NewAdmin(std::move(d));
    }

    // The program restarting on the same data folder and database.
    void Restart() {
        // The new manager knows only the file until ServiceStartup restores from it. The guard
        // holds the session manager and the controller holds both, so they are rebuilt in this
        // order; an old guard would go on checking the old session.
        s_.session = std::make_shared<infra::session::SessionManager>(s_.log, s_.session->file());
        s_.guard = std::make_shared<Guard>(s_.session, [a = s_.admins](uint64_t id) { return a->GetByID(id); });
        ctl_ = Build(nullptr);
        ASSERT_TRUE(ctl_->ServiceStartup());
    }

    // Writes past the service and its rules, to bring an account into a state directly. The column
    // name is pasted into the SQL, so pass only a literal; value and ID are bound.
    void SetColumn(uint64_t id, const std::string& column, platform::sql::Value v) {
        ASSERT_TRUE(s_.tdb.db->Exec("UPDATE admins SET " + column + " = ? WHERE id = ?", {std::move(v), id}));
    }

    testing::ControllerStack s_;
    std::shared_ptr<AdminController> ctl_;
};

TEST_P(AdminControllerTest, LoginValidatesThenReportsFailuresAsAnEvent) {
    auto shortName = ctl_->Login({"ab", "secret1"});
    ASSERT_FALSE(shortName);
    EXPECT_EQ(OnlyField(shortName.error()), "username: 用户名长度必须至少为3个字符");
    // A name of two characters fails the rules, so the account service is not asked and no event
    // goes out.
    EXPECT_TRUE(s_.Emitted("authentication-failed").empty());

    auto wrong = ctl_->Login({"admin", "wrong-password"});
    ASSERT_FALSE(wrong);
    EXPECT_TRUE(wrong.error().Is(service::ErrInvalidCredentials));
    // Exactly one event, from the wrong password alone.
    ASSERT_EQ(s_.Emitted("authentication-failed").size(), 1u);
    EXPECT_TRUE(s_.Emitted("authentication-failed")[0].data.is_string());
    // 0 means nobody is logged in.
    EXPECT_EQ(s_.session->ID(), 0u);
}

TEST_P(AdminControllerTest, FirstLoginOfAccountOneAsksForANewPasswordOnce) {
    auto boot = ctl_->GetLoginBootstrap();
    ASSERT_TRUE(boot);
    EXPECT_TRUE(boot->FirstLaunch);
    EXPECT_EQ(boot->Username, "admin");
    // The login window is told the user name of the first account, but the initial password must
    // appear nowhere in the answer.
    EXPECT_FALSE(nlohmann::json(*boot).dump().contains(testing::kTestInitialPassword));

    auto login = ctl_->Login({"admin", testing::kTestInitialPassword});
    ASSERT_TRUE(login) << login.error().Text();
    EXPECT_TRUE(login->MustChangePassword);
    EXPECT_EQ(s_.session->Current()->Role, "manager");
    EXPECT_TRUE(ctl_->GetInfo()->MustChangePassword);

    ASSERT_TRUE(ctl_->SkipFirstPasswordChange());
    // Skipping ends the prompt without changing the password: GetInfo stops asking, while the
    // bootstrap below still reports a first launch.
    EXPECT_FALSE(ctl_->GetInfo()->MustChangePassword);
    // Looks at the last line only, so nothing may be logged between the skip and this check.
    EXPECT_TRUE(s_.logSink->Lines().back().find("首次登录引导改密被跳过") != std::string::npos);
    EXPECT_TRUE(ctl_->GetLoginBootstrap()->FirstLaunch) << "the initial password is still in place";

    // Both refusals must leave the password alone, as the successful change further down still
    // gives the initial one as the old password.
    auto wrongOld = ctl_->ChangePassword({"not-it", "brand-new-1"});
    ASSERT_FALSE(wrongOld);
    EXPECT_EQ(OnlyField(wrongOld.error()), "oldPassword: 旧密码不正确");
    auto same = ctl_->ChangePassword({testing::kTestInitialPassword, testing::kTestInitialPassword});
    EXPECT_EQ(OnlyField(same.error()), "newPassword: 新密码不能与当前密码相同");

    ASSERT_TRUE(ctl_->ChangePassword({testing::kTestInitialPassword, "brand-new-1"}));
    EXPECT_FALSE(ctl_->GetLoginBootstrap()->FirstLaunch);
}

TEST_P(AdminControllerTest, BootstrapWithoutAccountOneOrStoreRow) {
    // Without a store row the shop's name is empty and the call still succeeds.
    ASSERT_TRUE(s_.tdb.db->Exec("DELETE FROM stores"));
    auto boot = ctl_->GetLoginBootstrap();
    ASSERT_TRUE(boot) << boot.error().Text();
    EXPECT_EQ(boot->StoreName, "");

    ASSERT_TRUE(s_.tdb.db->Exec("DELETE FROM admins WHERE id = 1"));
    boot = ctl_->GetLoginBootstrap();
    ASSERT_TRUE(boot);
    // Compares the whole JSON, so an added or renamed key fails here as well.
    EXPECT_EQ(nlohmann::json(*boot), (nlohmann::json{{"firstLaunch", false}, {"username", ""}, {"storeName", ""}}));
}

TEST_P(AdminControllerTest, GuardsOfEachMethod) {
    // Nobody is logged in yet, so even List, which needs a manager, reports the missing login
    // first.
    EXPECT_TRUE(ctl_->Logout().error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(ctl_->GetInfo().error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(ctl_->List({}).error().Is(infra::session::ErrNotLoggedIn));

    uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    s_.LogIn(cashier);
    // All the calls run while this array is built, with the cashier logged in; the loop only reads
    // the results.
    const std::pair<const char*, Status> refused[] = {
        {"List", StatusOf(ctl_->List({}))},
        {"Create", ctl_->Create({"newbie", "secret1", "", "", "", model::Role(model::Role::kCashier), "", {}})},
        {"UpdateRole", ctl_->UpdateRole({cashier, model::Role(model::Role::kManager)})},
        {"UpdateStatus", ctl_->UpdateStatus({1, model::AdminStatus(model::AdminStatus::kInactive)})},
        {"UpdateContactPermission", ctl_->UpdateContactPermission({cashier, true})},
        {"Delete", ctl_->Delete(1)},
        {"Reorder", ctl_->Reorder({std::vector<uint64_t>{cashier, 1}})},
    };
    for (const auto& [what, st] : refused) {
        ASSERT_FALSE(st) << what;
        EXPECT_TRUE(st.error().Is(ErrManagerOnly)) << what << ": " << st.error().Text();
    }
    // Kept out of the table because ResetPassword is refused with an error of its own.
    EXPECT_EQ(ctl_->ResetPassword({1, "secret9"}).error().Text(), "只有内置超级管理员可以重置其它账号的密码");
    // The same cashier may still use a method that needs just a login.
    EXPECT_TRUE(ctl_->GetInfo());

    // Account 1 passes whatever role it has been given.
    SetColumn(1, "role", "cashier");
    s_.LogIn(1);
    EXPECT_TRUE(ctl_->List({}));
    EXPECT_TRUE(ctl_->ResetPassword({cashier, "secret9"}));
    // Account 1 passes the guard, so the zero ID reaches the method's own check.
    EXPECT_TRUE(ctl_->Delete(0).error().Text() == "管理员ID不能为空");
}

TEST_P(AdminControllerTest, RightsFollowTheAccountAsStoredNotTheSession) {
    uint64_t boss = s_.AddAccount("boss", "manager");
    s_.LogIn(boss);
    ASSERT_TRUE(ctl_->List({}));

    // Only the row changes and nobody logs in again, so the refusal must come from reading the
    // account anew.
    SetColumn(boss, "role", "cashier");
    EXPECT_TRUE(ctl_->List({}).error().Is(ErrManagerOnly)) << "a demotion applies at once";

    // The role is put back first, so that the next error can only come from the status.
    SetColumn(boss, "role", "manager");
    SetColumn(boss, "status", "inactive");
    EXPECT_TRUE(ctl_->List({}).error().Is(service::ErrAccountInactive));

    // Active again before the deletion, for the same reason: only the missing row can explain the
    // last error.
    SetColumn(boss, "status", "active");
    ASSERT_TRUE(s_.admins->Delete(boss, 1));
    EXPECT_TRUE(ctl_->List({}).error().Is(service::ErrAdminNotFound));
}

TEST_P(AdminControllerTest, ARoleEditedIntoTheSessionFileGrantsNothing) {
    uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    ASSERT_TRUE(ctl_->Login({"cashier1", "secret1"}));
    const auto file = s_.session->file();
    std::string content = *platform::fs::ReadFile(file);
    // The quotes keep the search from matching the user name "cashier1". Seven letters and two
    // quotes make the 9 characters replaced below.
    auto at = content.find("\"cashier\"");
    ASSERT_NE(at, std::string::npos) << content;
    content.replace(at, 9, "\"manager\"");
    // The temporary stream closes at the end of this statement, so the text is on file before
    // Restart reads it.
    std::ofstream(file, std::ios::trunc) << content;

    Restart();
    // The login itself survives; what the edited file loses is just its role.
    ASSERT_EQ(s_.session->ID(), cashier);
    EXPECT_EQ(s_.session->Current()->Role, "cashier") << "the stored role is put back";
    EXPECT_TRUE(ctl_->List({}).error().Is(ErrManagerOnly));
}

TEST_P(AdminControllerTest, RestartDropsASessionWhoseAccountIsGoneOrSwitchedOff) {
    uint64_t off = s_.AddAccount("offline", "manager");
    uint64_t gone = s_.AddAccount("gone", "manager");
    uint64_t kept = s_.AddAccount("kept", "cashier");

    struct Case {
        uint64_t id;
        // Runs after the login, so the session file was written for an account that was still in
        // order.
        std::function<void()> change;
        bool staysLoggedIn;
    } cases[] = {
        {off, [&] { SetColumn(off, "status", "inactive"); }, false},
        {gone, [&] { ASSERT_TRUE(s_.admins->Delete(gone, 1)); }, false},
        {kept, [] {}, true},
    };
    for (const auto& c : cases) {
        s_.LogIn(c.id);
        c.change();
        Restart();
        EXPECT_EQ(s_.session->ID(), c.staysLoggedIn ? c.id : 0u) << c.id;
        // The file must go along with the login, or the next start would find the same session
        // again.
        EXPECT_EQ(std::filesystem::exists(s_.session->file()), c.staysLoggedIn) << c.id;
    }
}

TEST_P(AdminControllerTest, SuggestionsAndListRequests) {
    s_.AddAccount("zed_1", "cashier");
    // The spaces around the keyword are trimmed before the lookup.
    auto hit = ctl_->SuggestUsernames({"  zed_ "});
    ASSERT_TRUE(hit);
    ASSERT_EQ(hit->List.size(), 1u);
    EXPECT_EQ(hit->List[0].Username, "zed_1");
    // One character over the limit of 20: a successful answer with no names, not an error.
    EXPECT_TRUE(ctl_->SuggestUsernames({std::string(21, 'z')})->List.empty());
    EXPECT_EQ(nlohmann::json(*ctl_->SuggestUsernames({"none"})), (nlohmann::json{{"list", nlohmann::json::array()}}));

    s_.LogIn(1);
    AdminListRequest page0;
    // One row per page, while Total still counts both accounts, admin and zed_1.
    page0.PageSize = 1;
    auto first = ctl_->List(page0);
    ASSERT_TRUE(first) << first.error().Text();
    EXPECT_EQ(first->Total, 2);
    ASSERT_EQ(first->List.size(), 1u);
    EXPECT_EQ(first->List[0].Username, "admin");

    AdminListRequest tooBig;
    // One above the allowed 100.
    tooBig.PageSize = 101;
    EXPECT_EQ(OnlyField(ctl_->List(tooBig).error()), "pageSize: 每页条数必须小于或等于100");

    // The filters take their values from the enumerations; "locked" is offered and finds nobody.
    AdminListRequest filter;
    filter.Status = model::AdminStatusFilter(model::AdminStatusFilter::kLocked);
    auto locked = ctl_->List(filter);
    ASSERT_TRUE(locked) << locked.error().Text();
    EXPECT_EQ(locked->Total, 0);
    filter.Status = model::AdminStatusFilter("frozen");
    EXPECT_EQ(OnlyField(ctl_->List(filter).error()), "status: 状态必须是[active inactive locked]中的一个");
    filter = {};
    filter.Role = model::Role("boss");
    EXPECT_EQ(OnlyField(ctl_->List(filter).error()), "role: 角色必须是[manager cashier]中的一个");
    // "locked" may be filtered by but not set, so this message lists two values where the filter's
    // lists three.
    EXPECT_EQ(OnlyField(ctl_->UpdateStatus({2, model::AdminStatus("locked")}).error()),
              "status: 状态必须是[active inactive]中的一个");

    auto json = nlohmann::json(*first)["list"][0];
    // The list must not carry the password, and an account that has not logged in yet shows null
    // as its last login.
    EXPECT_FALSE(json.contains("password"));
    EXPECT_TRUE(json["lastLoginAt"].is_null());
    EXPECT_TRUE(json["canViewMemberContact"].get<bool>());
}

TEST_P(AdminControllerTest, CreateAndProfileRequests) {
    s_.LogIn(1);
    // Ten digits starting with 2, where the rule wants eleven starting with 1.
    auto bad = ctl_->Create({"newbie", "secret1", "", "2380000000", "", model::Role(model::Role::kCashier), "", {}});
    EXPECT_EQ(OnlyField(bad.error()), "phone: 手机号格式不正确（必须为11位数字且以1开头）");
    ASSERT_TRUE(ctl_->Create({"newbie", "secret1", "新人", "13800000000", "", model::Role(model::Role::kCashier), "", true}));
    auto made = *s_.adminRepo->FindByUsername("newbie");
    EXPECT_TRUE(made->CanViewMemberContact);
    // The creator is the operator from the session, here account 1, and not something the request
    // says.
    EXPECT_EQ(made->AdminID, std::optional<uint64_t>(1));

    // The nickname is stored without its spaces, and an empty phone number is accepted.
    ASSERT_TRUE(ctl_->UpdateProfile({" 店主 ", "", ""}));
    auto info = ctl_->GetInfo();
    EXPECT_EQ(info->Nickname, "店主");
    EXPECT_EQ(info->Phone, "");
}

TEST_P(AdminControllerTest, MobileTicketNeedsRunningPhoneAccess) {
    uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    s_.LogIn(cashier);
    // The cashier is refused with the ticket's own error instead of the usual ErrManagerOnly.
    EXPECT_TRUE(ctl_->IssueMobileLoginTicket(cashier).error().Is(ErrPhoneTicketManagerOnly));

    s_.LogIn(1);
    EXPECT_TRUE(ctl_->IssueMobileLoginTicket(cashier).error().Is(ErrPhoneAccessOff)) << "no phone server yet";

    auto phone = std::make_shared<FakePhone>();
    // The controller shares this fake, so the status changes below take effect without another
    // Build. Each step removes one obstacle and expects the next: running, enabled, then an
    // address.
    ctl_ = Build(phone);
    phone->status.Running = true;
    EXPECT_TRUE(ctl_->IssueMobileLoginTicket(cashier).error().Is(ErrPhoneAccessOff)) << "running, but switched off";
    phone->status.Enabled = true;
    EXPECT_TRUE(ctl_->IssueMobileLoginTicket(cashier).error().Is(ErrPhoneNoAddress));

    phone->status.Address = "http://192.168.1.20:17833";
    // Phone access is complete from here on, so the remaining refusals concern the account.
    EXPECT_TRUE(ctl_->IssueMobileLoginTicket(999).error().Is(service::ErrAdminNotFound));
    SetColumn(cashier, "status", "inactive");
    EXPECT_TRUE(ctl_->IssueMobileLoginTicket(cashier).error().Is(ErrPhoneTicketInactive));
    SetColumn(cashier, "status", "active");
    auto t = ctl_->IssueMobileLoginTicket(cashier);
    ASSERT_TRUE(t) << t.error().Text();
    // The ticket "t+k/=1" is escaped: '+' becomes %2B, '/' becomes %2F and '=' becomes %3D.
    EXPECT_EQ(t->URL, "http://192.168.1.20:17833/#/t?ticket=t%2Bk%2F%3D1");
    // A single entry: none of the earlier refusals asked the ticket store for anything.
    EXPECT_EQ(phone->issued, std::vector<uint64_t>{cashier});

    // Account 1's own code only from account 1; another manager is refused
    // before anything is looked up.
    uint64_t manager = s_.AddAccount("manager2", "manager");
    s_.LogIn(manager);
    EXPECT_TRUE(ctl_->IssueMobileLoginTicket(1).error().Is(ErrPhoneTicketSuperOnly));
    EXPECT_TRUE(ctl_->IssueMobileLoginTicket(cashier)) << "other accounts stay open to managers";
    s_.LogIn(1);
    EXPECT_TRUE(ctl_->IssueMobileLoginTicket(1));
    // manager2's refused try for account 1 left no entry; the second cashier ticket is manager2's,
    // the last one account 1's own.
    EXPECT_EQ(phone->issued, (std::vector<uint64_t>{cashier, cashier, 1}));
}

TEST_P(AdminControllerTest, BoundAsTheAdminServiceOfThePages) {
    platform::shell::ServiceTable table;
    ASSERT_TRUE(table.Bind(BindAdmin(ctl_)));
    // Arguments travel as a JSON array, one entry per parameter. A panic inside a call fails the
    // test instead of passing as an ordinary error.
    auto call = [&](std::string_view method, nlohmann::json args) {
        return table.Call("Admin", method, args, {}, [](const platform::shell::PanicInfo& p) {
            ADD_FAILURE() << p.context << ": " << p.message;
        });
    };

    for (const char* method :
         {"GetLoginBootstrap", "SuggestUsernames", "Login", "Logout", "GetInfo", "MarkFirstPasswordPrompted",
          "SkipFirstPasswordChange", "ChangePassword", "UpdateProfile", "List", "Create", "UpdateRole",
          "UpdateStatus", "UpdateContactPermission", "Delete", "Reorder", "ResetPassword",
          "IssueMobileLoginTicket"}) {
        auto r = call(method, nlohmann::json::array({nullptr}));
        EXPECT_FALSE(r && r.error().kind == "ReferenceError") << method;
    }
    for (const char* hook : {"ServiceStartup", "ServiceShutdown"}) {
        auto r = call(hook, nlohmann::json::array());
        ASSERT_FALSE(r) << hook;
        EXPECT_EQ(r.error().kind, "ReferenceError") << hook;
    }

    // The outer braces make the argument list, the inner ones the request object.
    auto invalid = call("Login", {{{"username", "ab"}, {"password", "secret1"}}});
    ASSERT_FALSE(invalid);
    // A broken rule is a RuntimeError whose cause lists the failed fields, so a page can mark the
    // input.
    EXPECT_EQ(invalid.error().kind, "RuntimeError");
    EXPECT_EQ(invalid.error().cause["errors"][0]["field"], "username");

    // These do not fit the request's type at all, a number as user name and a string in place of
    // the object, so they end as a TypeError.
    for (auto bad : {nlohmann::json{{{"username", 5}}}, nlohmann::json{"admin"}}) {
        auto r = call("Login", bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().kind, "TypeError") << r.error().message;
    }
    // -1 has no place in the unsigned ID and must be refused, not wrapped to a huge number.
    auto negative = call("Delete", {-1});
    ASSERT_FALSE(negative);
    EXPECT_EQ(negative.error().kind, "TypeError");

    auto login = call("Login", {{{"username", "admin"}, {"password", testing::kTestInitialPassword}}});
    ASSERT_TRUE(login) << login.error().message;
    EXPECT_EQ((*login)["mustChangePassword"], true);
    // The login made through the table is the one the guard accepts for List below.
    EXPECT_EQ(s_.session->ID(), 1u);
    // Page 0 works from the pages too; only the built-in account exists here, hence a total of 1.
    auto list = call("List", {{{"page", 0}}});
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ((*list)["total"], 1);
}

// Without this line none of the TEST_P bodies above would run.
TL_INSTANTIATE_FOR_ENGINES(AdminControllerTest);

}  // namespace
}  // namespace tellam::controller
