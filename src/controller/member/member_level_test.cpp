/*
 * Runs the level controller over a database-backed repository and service, covering roles, field
 * errors, trimming, levels in use and the JSON binding. SetUp wires ctl_ from the guard and
 * validator of s_, so logging an account in through s_ decides what ctl_ allows. levelRepo_ is
 * kept as a field because one test builds a member service over the same repository.
 */
#include "controller/member/member_level.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "base/validation_error.h"
#include "platform/shell/service_table.h"
#include "repository/bill/bill_repository.h"
#include "repository/member/member_repository.h"
#include "service/member/member_service.h"
#include "testing/controller_stack.h"

namespace tellam::controller {
namespace {

using testing::Engine;
using Items = std::vector<MemberLevelItem>;

class MemberLevelControllerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (!s_.Open(GetParam())) return;
        levelRepo_ = repository::NewMemberLevelRepository(s_.tdb.db, base::SystemClock());
        ctl_ = NewMemberLevelController(service::NewMemberLevelService(levelRepo_), s_.guard, s_.validator);
    }

    static MemberLevelSaveRequest Request(Items items) { return {std::move(items)}; }

    // Uses EXPECT because gtest's fatal ASSERT macros cannot stand in a function that returns a
    // value. A failed List is recorded and yields an empty vector.
    std::vector<std::string> Names() {
        auto got = ctl_->List();
        EXPECT_TRUE(got) << got.error().Text();
        std::vector<std::string> out;
        if (got)
            for (const auto& l : *got) out.push_back(l.Name);
        return out;
    }

    testing::ControllerStack s_;
    std::shared_ptr<repository::MemberLevelRepository> levelRepo_;
    std::shared_ptr<MemberLevelController> ctl_;
};

TEST_P(MemberLevelControllerTest, EveryoneReadsOnlyManagersCheckAndSave) {
    const auto req = Request({{0, "金卡", 9000, ""}});
    EXPECT_TRUE(ctl_->List().error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(ctl_->Check(req).error().Is(infra::session::ErrNotLoggedIn));

    s_.LogIn(s_.AddAccount("cashier1", "cashier"));
    EXPECT_FALSE(Names().empty());
    EXPECT_TRUE(ctl_->Check(req).error().Is(ErrManagerOnly));
    EXPECT_TRUE(ctl_->Save(req).error().Is(ErrManagerOnly));
    // A refused save must leave the stored list alone; had it gone through, this one name would be
    // the whole list.
    EXPECT_NE(Names(), (std::vector<std::string>{"金卡"}));
}

TEST_P(MemberLevelControllerTest, RequestErrorsNameTheirRow) {
    s_.LogIn(1);
    // An empty message means that only the field path is compared.
    struct Case {
        MemberLevelSaveRequest req;
        std::string field;
        std::string message;
    };
    // In the second case the blank name is not empty, so it passes the first validation. Trimming,
    // which also strips U+3000, leaves nothing of it, and the second validation refuses it at
    // index 1.
    const std::vector<Case> cases = {
        {{std::nullopt}, "levels", "等级列表为必填字段"},
        {Request({{0, "金卡", 9000, ""}, {0, " \u3000 ", 9500, ""}}), "levels[1].name", "名称为必填字段"},
        {Request({{0, "金卡", 0, ""}}), "levels[0].discount", ""},
        {Request({{0, std::string(51, 'n'), 9000, ""}}), "levels[0].name", ""},
    };
    for (const auto& c : cases) {
        auto got = ctl_->Save(c.req);
        ASSERT_FALSE(got) << c.field;
        const auto* v = got.error().As<base::ValidationError>();
        ASSERT_NE(v, nullptr) << got.error().Text();
        // Asserted before Errors[0] is read. It also shows that the good row 0 of the second case
        // adds no error of its own.
        ASSERT_EQ(v->Errors.size(), 1u) << got.error().Text();
        EXPECT_EQ(v->Errors[0].Field, c.field);
        if (!c.message.empty()) {
            EXPECT_EQ(v->Errors[0].Message, c.message);
        }
    }
}

TEST_P(MemberLevelControllerTest, NamesAreTrimmedSoPaddedDuplicatesClash) {
    s_.LogIn(1);
    // The two names differ until ParseLevels trims the second, so the clash can only be found on
    // trimmed names.
    auto dup = ctl_->Save(Request({{0, "金卡", 9000, ""}, {0, " 金卡", 8000, ""}}));
    ASSERT_FALSE(dup);
    EXPECT_EQ(dup.error().Text(), "等级名称“金卡”重复，请修改后重试");

    auto saved = ctl_->Save(Request({{0, " 银卡 ", 9500, " 常客 "}}));
    ASSERT_TRUE(saved) << saved.error().Text();
    ASSERT_EQ(saved->Levels.size(), 1u);
    EXPECT_EQ(saved->Levels[0].Name, "银卡");
    EXPECT_EQ(saved->Levels[0].Desc, "常客");
}

TEST_P(MemberLevelControllerTest, RemovingALevelMembersUseNamesItAndItsCount) {
    s_.LogIn(1);
    ASSERT_TRUE(ctl_->Save(Request({{0, "普通", 10000, ""}, {0, "银卡", 9500, ""}, {0, "金卡", 9000, ""}})));
    // The rows went in with ID 0, so the list is read back for the stored IDs that the members and
    // the shortened list need.
    auto levels = *ctl_->List();
    ASSERT_EQ(levels.size(), 3u);
    // Shares levelRepo_ and the database with ctl_, so the members created here are the ones Save
    // finds using the level.
    auto members = service::NewMemberService(repository::NewMemberRepository(s_.tdb.db, base::SystemClock()),
                                             levelRepo_, repository::NewBillRepository(s_.tdb.db, base::SystemClock()),
                                             base::SystemClock());
    for (auto phone : {"13800000001", "13800000002"}) {
        service::MemberCreateRequest in;
        in.Phone = phone;
        in.LevelID = levels[1].ID;
        ASSERT_TRUE(members->Create(in, 0));
    }
    // Leaves out only index 1, the level both members hold, hence the count of 2 in the expected
    // message.
    Items keep;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (i != 1) keep.push_back({levels[i].ID, levels[i].Name, levels[i].Discount, levels[i].Desc});
    }
    auto got = ctl_->Save(Request(keep));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().Text(),
              "仍有会员在使用该等级，请先调整这些会员的等级：" + levels[1].Name + "（2 名会员）");
    EXPECT_EQ(ctl_->List()->size(), levels.size());
}

TEST_P(MemberLevelControllerTest, BoundAsTheMemberLevelServiceOfThePages) {
    platform::shell::ServiceTable table;
    ASSERT_TRUE(table.Bind(BindMemberLevel(ctl_)));
    auto call = [&](std::string_view method, nlohmann::json args) {
        return table.Call("MemberLevel", method, args, {}, [](const platform::shell::PanicInfo&) {});
    };
    s_.LogIn(1);
    nlohmann::json levels = {{"levels", {{{"name", "甲"}, {"discount", 9000}}, {{"name", "乙"}, {"discount", 9500}}}}};
    auto checked = call("Check", {levels});
    ASSERT_TRUE(checked) << checked.error().message;
    ASSERT_EQ(checked->size(), 1u);
    auto saved = call("Save", {levels});
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ((*saved)["levels"].size(), 2u);
    EXPECT_EQ((*saved)["levels"][1]["name"], "乙");
    EXPECT_FALSE((*saved)["levels"][1].contains("sort"));
    // The rows 9000 then 9500 draw one warning, yet the save above succeeded: a warning does not
    // block it.
    EXPECT_EQ((*saved)["warnings"].size(), 1u);

    auto none = call("Check", {{{"levels", {{{"name", "甲"}, {"discount", 9000}}}}}});
    ASSERT_TRUE(none) << none.error().message;
    // empty() is also true for a JSON null, so this check is what proves that no warnings arrive
    // as an array.
    EXPECT_TRUE(none->is_array());
    EXPECT_TRUE(none->empty());
}

// TEST_P bodies run only through an instantiation; without this line none of the tests above would
// run.
TL_INSTANTIATE_FOR_ENGINES(MemberLevelControllerTest);

}  // namespace
}  // namespace tellam::controller
