/*
 * Runs the account service over its real repository on a migrated database, once for each engine,
 * and checks the JSON form of the answers without a database. The fixture builds the repository
 * and the service; tests act through the service and mostly read the rows back through the
 * repository, so they see what was stored and not only what was answered. Account 1, named admin,
 * comes with the database and serves as the operator in many calls.
 */
#include "service/admin/admin_service.h"

#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "infra/password/password.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

using testing::Engine;

// Tests need a fresh database each: two of them create and delete an account named "gone", and on
// a shared one the second creation would fail because a deleted account keeps its name.
class AdminServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        // The base must go first, since Ready() and tdb_ belong to it. When it is not ready, the
        // repository and the service stay null.
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        repo_ = repository::NewAdminRepository(tdb_.db, base::SystemClock());
        svc_ = NewAdminService(repo_);
    }

    // Creates an account as operator 1 with the password "secret1", which the login and password
    // tests rely on. An empty `contact` leaves the permission to the default of the role.
    uint64_t Create(std::string username, std::string role = "cashier", std::optional<bool> contact = {}) {
        AdminCreateRequest in;
        in.Username = username;
        in.Password = "secret1";
        in.Role = model::Role(role);
        in.CanViewMemberContact = contact;
        auto st = svc_->Create(in, 1);
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function
        // returning an id does not allow.
        EXPECT_TRUE(st) << st.error().Text();
        // The service reports only success or failure, so the id is read back by name.
        return (*repo_->FindByUsername(username))->ID;
    }

    // The first dereference opens the result, the second the optional row. Neither is checked, so
    // call it only for live accounts.
    model::Admin Row(uint64_t id) { return **repo_->FindByID(id); }

    std::shared_ptr<repository::AdminRepository> repo_;
    std::shared_ptr<AdminService> svc_;
};

TEST_P(AdminServiceTest, LoginChecksPasswordBeforeStatus) {
    Create("alice");
    uint64_t off = Create("offline");
    ASSERT_TRUE(svc_->UpdateStatus(off, model::AdminStatus("inactive"), 1));
    uint64_t gone = Create("gone");
    ASSERT_TRUE(svc_->Delete(gone, 1));

    // The two rows for "offline" pin the order of the checks: with the status tested first, the
    // wrong password would also give ErrAccountInactive. "gone" must look just like "nobody".
    struct Case {
        const char* user;
        const char* password;
        const Error* want;  // null: success
    } cases[] = {
        {"alice", "secret1", nullptr},
        {"alice", "secret2", &ErrInvalidCredentials},
        {"nobody", "secret1", &ErrInvalidCredentials},
        {"offline", "secret1", &ErrAccountInactive},
        {"offline", "wrong-pw", &ErrInvalidCredentials},
        {"gone", "secret1", &ErrInvalidCredentials},
    };
    for (const auto& c : cases) {
        auto got = svc_->Login(c.user, c.password);
        if (c.want == nullptr) {
            // ASSERT stops here on failure, because the next lines read the value.
            ASSERT_TRUE(got) << c.user << ": " << got.error().Text();
            EXPECT_EQ(got->Username, c.user);
            EXPECT_EQ(got->Role, "cashier");
            EXPECT_FALSE(got->MustChangePassword);
        } else {
            ASSERT_FALSE(got) << c.user << "/" << c.password;
            EXPECT_TRUE(got.error().Is(*c.want)) << c.user << ": " << got.error().Text();
        }
    }
}

// Follows the two stored marks through their states: flag set and not prompted, flag set and
// prompted, flag cleared by a password change.
TEST_P(AdminServiceTest, SuperAccountIsAskedOnceToReplaceItsInitialPassword) {
    auto first = svc_->Login("admin", testing::kTestInitialPassword);
    ASSERT_TRUE(first) << first.error().Text();
    EXPECT_EQ(first->ID, 1u);
    EXPECT_TRUE(first->MustChangePassword);

    ASSERT_TRUE(svc_->MarkFirstPasswordPrompted(1));
    // The password is still the initial one; only the recorded prompt turns the answer to false.
    EXPECT_FALSE(svc_->Login("admin", testing::kTestInitialPassword)->MustChangePassword);
    EXPECT_TRUE(Row(1).MustChangePassword) << "the flag stays until the password changes";

    ASSERT_TRUE(svc_->ChangePassword(1, testing::kTestInitialPassword, "new-pass-1"));
    EXPECT_FALSE(Row(1).MustChangePassword);
    EXPECT_TRUE(svc_->Login("admin", "new-pass-1"));
}

// Covers the three ways to the contact permission: cashier by default false, manager by default
// true, manager with an explicit false.
TEST_P(AdminServiceTest, CreateDefaultsContactPermissionByRoleAndAppendsToTheList) {
    uint64_t cashier = Create("cashier1", "cashier");
    uint64_t manager = Create("manager1", "manager");
    uint64_t quiet = Create("manager2", "manager", false);
    EXPECT_FALSE(Row(cashier).CanViewMemberContact);
    EXPECT_TRUE(Row(manager).CanViewMemberContact);
    EXPECT_FALSE(Row(quiet).CanViewMemberContact);

    auto a = Row(cashier);
    EXPECT_EQ(a.Status, "active");
    EXPECT_EQ(a.AdminID, std::optional<uint64_t>(1));
    EXPECT_TRUE(infra::password::VerifyPassword(a.Password, "secret1"));
    EXPECT_NE(a.Password, "secret1");
    // Each new account sorts after those before it: account 1, then cashier1, then manager1.
    EXPECT_LT(Row(1).Sort, a.Sort);
    EXPECT_LT(a.Sort, Row(manager).Sort);
}

TEST_P(AdminServiceTest, CreateRefusesTakenNamesIncludingThoseOfDeletedAccounts) {
    uint64_t id = Create("dup");
    // Filled by position in field order; the last, empty value leaves the contact permission to
    // the role. The same request is sent twice, and only the state of "dup" decides which error
    // comes back.
    AdminCreateRequest in{"dup", "secret1", "", "", "", model::Role(model::Role::kCashier), "", {}};
    EXPECT_TRUE(svc_->Create(in, 1).error().Is(ErrUsernameTaken));
    ASSERT_TRUE(svc_->Delete(id, 1));
    EXPECT_TRUE(svc_->Create(in, 1).error().Is(ErrUsernameHeldByDeleted));
}

TEST_P(AdminServiceTest, ProtectionsOfAccountOneAndOfTheOperator) {
    uint64_t other = Create("other", "manager");
    uint64_t self = Create("self", "manager");
    struct Case {
        const char* what;
        // The calls run while the table is being filled, so all nine are done before the loop
        // looks at the first result.
        Status got;
        const Error& want;
    } cases[] = {
        {"delete 1 by 1", svc_->Delete(1, 1), ErrSuperProtected},
        {"delete 1", svc_->Delete(1, self), ErrSuperProtected},
        {"deactivate 1 by 1", svc_->UpdateStatus(1, model::AdminStatus("inactive"), 1), ErrSuperProtected},
        {"delete self", svc_->Delete(self, self), ErrSelfOperation},
        {"deactivate self", svc_->UpdateStatus(self, model::AdminStatus("inactive"), self), ErrSelfOperation},
        {"demote self", svc_->UpdateRole(self, model::Role("cashier"), self), ErrSelfOperation},
        {"delete missing", svc_->Delete(999, self), ErrAdminNotFound},
        {"role of missing", svc_->UpdateRole(999, model::Role("cashier"), self), ErrAdminNotFound},
        {"contact of missing", svc_->UpdateContactPermission(999, true), ErrAdminNotFound},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.got) << c.what;
        EXPECT_TRUE(c.got.error().Is(c.want)) << c.what << ": " << c.got.error().Text();
    }
    // Read after all the refused calls, so this shows that they left account 1 unchanged.
    EXPECT_EQ(Row(1).Role, "manager");
    EXPECT_EQ(Row(1).Status, "active");
    // Account 1's role may change; its rights do not depend on it.
    ASSERT_TRUE(svc_->UpdateRole(1, model::Role("cashier"), self));
    EXPECT_EQ(Row(1).Role, "cashier");

    // The same operator may do to another account what was refused on its own.
    ASSERT_TRUE(svc_->UpdateRole(other, model::Role("cashier"), self));
    ASSERT_TRUE(svc_->UpdateStatus(other, model::AdminStatus("inactive"), self));
    // The contact permission has no rule on the own account, so the target here may be the
    // operator.
    ASSERT_TRUE(svc_->UpdateContactPermission(self, false));
    EXPECT_EQ(Row(other).Role, "cashier");
    EXPECT_EQ(Row(other).Status, "inactive");
    EXPECT_FALSE(Row(self).CanViewMemberContact);
    ASSERT_TRUE(svc_->Delete(other, self));
    // A deleted account is gone for the service, even though its name stays taken.
    EXPECT_TRUE(svc_->GetByID(other).error().Is(ErrAdminNotFound));
}

TEST_P(AdminServiceTest, PasswordChangeAndReset) {
    uint64_t bob = Create("bob");
    // The old password is judged before the new one is looked at.
    EXPECT_TRUE(svc_->ChangePassword(bob, "wrong-old", "secret2").error().Is(ErrWrongOldPassword));
    EXPECT_TRUE(svc_->ChangePassword(bob, "secret1", "secret1").error().Is(ErrSamePassword));

    // Bob is refused for not being account 1, before the target matters. Account 1 is then refused
    // for its own password, and only a permitted operator learns that 999 does not exist.
    EXPECT_TRUE(svc_->ResetPassword(bob, "reset-1", bob).error().Is(ErrResetNeedsSuper));
    EXPECT_TRUE(svc_->ResetPassword(1, "reset-1", 1).error().Is(ErrResetOwnPassword));
    EXPECT_TRUE(svc_->ResetPassword(999, "reset-1", 1).error().Is(ErrAdminNotFound));

    // A reset leaves the account's first-login state alone.
    ASSERT_TRUE(tdb_.db->Exec("UPDATE admins SET must_change_password = ? WHERE id = ?", {true, bob}));
    ASSERT_TRUE(svc_->ResetPassword(bob, "reset-1", 1));
    EXPECT_TRUE(svc_->Login("bob", "reset-1"));
    // Differs from ChangePassword, which clears this flag.
    EXPECT_TRUE(Row(bob).MustChangePassword);

    // bcrypt reads 72 bytes; what lies beyond would silently not count.
    auto tooLong = svc_->ChangePassword(bob, "reset-1", std::string(73, 'x'));
    // The old password has to be right here, or the call would stop at ErrWrongOldPassword and
    // never reach the length check: 73 bytes against a limit of 72.
    ASSERT_FALSE(tooLong);
    // The text of a wrapped error is the outer message, a colon and the cause; only the outer part
    // is pinned.
    EXPECT_TRUE(tooLong.error().Text().starts_with("加密密码失败: ")) << tooLong.error().Text();
}

TEST_P(AdminServiceTest, ReorderChecksTheListBeforeItChangesAnything) {
    uint64_t a = Create("aaa"), b = Create("bbb");
    uint64_t gone = Create("gone");
    ASSERT_TRUE(svc_->Delete(gone, 1));
    // Taken after the setup and compared again once all bad lists were refused.
    const auto before = std::vector<int64_t>{Row(1).Sort, Row(a).Sort, Row(b).Sort};

    // One list for each check, in the order the service makes them. {b, gone, a} has no duplicate
    // and no zero, and fails only because two rows are found for three ids.
    struct Case {
        std::vector<uint64_t> ids;
        const char* want;
    } cases[] = {
        {{}, "排序列表不能为空"},
        {{a, 0}, "管理员ID不能为空"},
        {{a, b, a}, "管理员ID重复"},
        {{b, gone, a}, "管理员不存在"},
    };
    for (const auto& c : cases) {
        auto st = svc_->Reorder(c.ids);
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().Text(), c.want);
    }
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into further macro arguments.
    EXPECT_EQ((std::vector<int64_t>{Row(1).Sort, Row(a).Sort, Row(b).Sort}), before);

    ASSERT_TRUE(svc_->Reorder({b, 1, a}));
    // Positions count from 0 in the order of the list: b gets 0, account 1 gets 1, a gets 2.
    // Account 1 may be moved like any other.
    EXPECT_EQ((std::vector<int64_t>{Row(b).Sort, Row(1).Sort, Row(a).Sort}), (std::vector<int64_t>{0, 1, 2}));
}

TEST_P(AdminServiceTest, SuggestionsNeedAKeywordAndALimit) {
    Create("carol");
    // "carol" exists, so the empty answers come from the missing keyword and the zero limit, not
    // from a lack of matches.
    EXPECT_TRUE(svc_->SuggestUsernames("", 8)->List.empty());
    EXPECT_TRUE(svc_->SuggestUsernames("car", 0)->List.empty());
    ASSERT_EQ(svc_->SuggestUsernames("car", 8)->List.size(), 1u);
}

// TEST_P only defines the tests; without this line none of them would run on an engine.
TL_INSTANTIATE_FOR_ENGINES(AdminServiceTest);

// The pages read exactly these keys and value forms.
TEST(AdminAnswers, KeepTheKeysThePagesRead) {
    using namespace std::chrono;
    // The value is 02:00 UTC; the answers write it with the offset +08:00, hence 10:00.
    const system_clock::time_point at = sys_days{year{2024} / 5 / 1} + hours{2};  // 10:00 in Shanghai
    AdminInfoResponse info;
    info.ID = 7;
    info.CreatedAt = at;
    // A fraction of 250 milliseconds is written as .25, without the trailing zero; the whole
    // second above has no fraction at all.
    info.UpdatedAt = at + milliseconds{250};
    info.Username = "alice";
    info.Nickname = "爱丽丝";
    info.Phone = "13800000000";
    info.Email = "a@example.com";
    info.Role = model::Role(model::Role::kManager);
    info.Status = model::AdminStatus(model::AdminStatus::kInactive);
    info.LastLoginIP = "10.0.0.2";
    info.Remark = "夜班";
    info.MustChangePassword = true;
    // LastLoginAt is left unset and must appear as null, not be missing. CanViewMemberContact
    // keeps its default and must appear as false.
    const auto infoJson = nlohmann::json::parse(R"({"id":7,"createdAt":"2024-05-01T10:00:00+08:00",
        "updatedAt":"2024-05-01T10:00:00.25+08:00","username":"alice","nickname":"爱丽丝","phone":"13800000000",
        "email":"a@example.com","role":"manager","status":"inactive","lastLoginAt":null,"lastLoginIp":"10.0.0.2",
        "remark":"夜班","mustChangePassword":true,"canViewMemberContact":false})");
    // Compares parsed values, so the order of the keys does not matter, but a renamed, missing or
    // additional key fails.
    EXPECT_EQ(nlohmann::json(info), infoJson);
    EXPECT_EQ(nlohmann::json(AdminListResponse{1, {info}}),
              (nlohmann::json{{"total", 1}, {"list", nlohmann::json::array({infoJson})}}));
    // Set only now, since infoJson above expects null.
    info.LastLoginAt = at;
    EXPECT_EQ(nlohmann::json(info)["lastLoginAt"], "2024-05-01T10:00:00+08:00");

    AdminLoginResult login{3, "bob", "鲍勃", model::Role(model::Role::kCashier),
                             model::AdminStatus(model::AdminStatus::kActive), false};
    EXPECT_EQ(nlohmann::json(login), nlohmann::json::parse(R"({"id":3,"username":"bob","nickname":"鲍勃",
        "role":"cashier","status":"active","mustChangePassword":false})"));
    // The braces are, from outside in, the answer, its list and one option with user name and
    // nickname.
    EXPECT_EQ(nlohmann::json(AdminSuggestUsernamesResponse{{{"bob", "鲍勃"}}}),
              nlohmann::json::parse(R"({"list":[{"username":"bob","nickname":"鲍勃"}]})"));
    EXPECT_EQ(nlohmann::json(MobileTicketResponse{"http://h/#/t?ticket=x", at}),
              nlohmann::json::parse(R"({"url":"http://h/#/t?ticket=x","expiresAt":"2024-05-01T10:00:00+08:00"})"));
}

}  // namespace
}  // namespace tellam::service
