/*
 * Exercises the admin repository's ordering, filters, suggestions, soft deletion and password
 * writes through its public calls on a migrated database. The fixture builds the repository after
 * the database is ready, Add inserts accounts in list order, and Names and Suggest reduce results
 * to usernames so order can be compared directly. The tests rely on one account that exists
 * beforehand: id 1, username admin.
 */
#include "repository/admin/admin_repository.h"

#include <gtest/gtest.h>

#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using testing::Engine;

class AdminRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Leaves the repository unset when no database is ready, since tdb_.db is needed to build
        // it.
        if (!Ready()) return;
        repo_ = NewAdminRepository(tdb_.db, base::SystemClock());
    }

    uint64_t Add(std::string username, std::string status = "active", std::string nickname = {}) {
        model::Admin a;
        a.Username = std::move(username);
        a.Nickname = std::move(nickname);
        a.Password = "not-a-hash";
        a.Status = model::AdminStatus(status);
        // Taking the next position each time makes list order equal insertion order, which the
        // expected lists below depend on.
        a.Sort = *repo_->NextSort();
        EXPECT_TRUE(repo_->Create(a));
        return a.ID;
    }

    std::vector<std::string> Names(const AdminQuery& q) {
        auto page = repo_->List(q);
        EXPECT_TRUE(page) << page.error().Text();
        std::vector<std::string> out;
        for (const auto& a : page->Rows) out.push_back(a.Username);
        return out;
    }

    std::vector<std::string> Suggest(std::string_view keyword, int limit = 8) {
        auto got = repo_->SuggestUsernames(keyword, limit);
        EXPECT_TRUE(got) << got.error().Text();
        std::vector<std::string> out;
        for (const auto& o : *got) out.push_back(o.Username);
        return out;
    }

    std::shared_ptr<AdminRepository> repo_;
};

TEST_P(AdminRepositoryTest, ListFollowsSortThenIdAndReorderRewritesPositions) {
    uint64_t b = Add("bob"), c = Add("cat"), d = Add("dan");
    EXPECT_EQ(Names({}), (std::vector<std::string>{"admin", "bob", "cat", "dan"}));

    // Positions are rewritten from 0 in the given order: dan 0, admin 1, bob 2.
    ASSERT_TRUE(repo_->Reorder({d, 1, b}));
    // cat was not listed and keeps its old position 2, tying with bob; the id decides.
    EXPECT_EQ(Names({}), (std::vector<std::string>{"dan", "admin", "bob", "cat"}));
    // One past the highest position in use, which is 2 for both bob and cat.
    EXPECT_EQ(*repo_->NextSort(), 3);
    (void)c;
}

TEST_P(AdminRepositoryTest, ListPagesAndFilters) {
    for (auto name : {"u01", "u02", "u03", "u04"}) Add(name);
    Add("off", "inactive");

    AdminQuery page2;
    page2.Page = 2;
    page2.PageSize = 2;
    // The order is admin, u01, u02, u03, u04, off, so page 2 of size 2 holds the third and fourth
    // rows. The inactive account counts towards the total of 6.
    EXPECT_EQ(Names(page2), (std::vector<std::string>{"u02", "u03"}));
    EXPECT_EQ(repo_->List(page2)->Total, 6);

    AdminQuery inactive;
    inactive.Status = model::AdminStatusFilter("inactive");
    EXPECT_EQ(Names(inactive), (std::vector<std::string>{"off"}));

    AdminQuery managers;
    managers.Role = model::Role("manager");
    EXPECT_EQ(Names(managers), (std::vector<std::string>{"admin"}));
}

TEST_P(AdminRepositoryTest, SuggestionsTakePercentAndUnderscoreLiterallyTheListDoesNot) {
    Add("a_b1");
    Add("axb2");
    Add("50%off");
    Add("50xoff");
    Add("a_b_off", "inactive");
    Add("back\\slash");

    // As a wildcard the underscore would match every non-empty name. The inactive a_b_off contains
    // one too, but suggestions leave it out.
    EXPECT_EQ(Suggest("_"), (std::vector<std::string>{"a_b1"}));
    EXPECT_EQ(Suggest("%"), (std::vector<std::string>{"50%off"}));
    EXPECT_EQ(Suggest("\\"), (std::vector<std::string>{"back\\slash"}));
    EXPECT_EQ(Suggest("a_b"), (std::vector<std::string>{"a_b1"}));
    // Three active names contain b; the limit cuts off back\slash.
    EXPECT_EQ(Suggest("b", 2), (std::vector<std::string>{"a_b1", "axb2"}));

    AdminQuery q;
    q.Keyword = "a_b";
    // Here the underscore matches any character, so axb2 is found, and without a status filter the
    // inactive account is listed as well.
    EXPECT_EQ(Names(q), (std::vector<std::string>{"a_b1", "axb2", "a_b_off"}));
}

TEST_P(AdminRepositoryTest, DeletedAccountsAreInvisibleButKeepTheirName) {
    uint64_t id = Add("gone");
    EXPECT_EQ(*repo_->Delete(id), 1);
    // Delete reports the rows it changed, so repeating it yields 0 and no error.
    EXPECT_EQ(*repo_->Delete(id), 0);
    EXPECT_FALSE(*repo_->FindByID(id));
    EXPECT_FALSE(*repo_->FindByUsername("gone"));
    // The name stays reserved: this check counts deleted rows, unlike the lookups above.
    EXPECT_TRUE(*repo_->UsernameInUse("gone"));
    EXPECT_EQ(repo_->FindByIDs({1, id})->size(), 1u);
    EXPECT_EQ(Suggest("gone"), std::vector<std::string>{});
}

TEST_P(AdminRepositoryTest, PasswordWritesTreatTheMustChangeFlagDifferently) {
    // A reset forces the account to choose a new password; UpdatePassword below clears that flag
    // again.
    ASSERT_TRUE(repo_->ResetPassword(1, "reset-hash"));
    auto a = *repo_->FindByID(1);
    EXPECT_EQ(a->Password, "reset-hash");
    EXPECT_TRUE(a->MustChangePassword);

    ASSERT_TRUE(repo_->UpdatePassword(1, "own-hash"));
    a = *repo_->FindByID(1);
    EXPECT_EQ(a->Password, "own-hash");
    EXPECT_FALSE(a->MustChangePassword);
}

TL_INSTANTIATE_FOR_ENGINES(AdminRepositoryTest);

}  // namespace
}  // namespace tellam::repository
