/*
 * Drives the pack controller through a real service and repository on the test stack's database,
 * logged in as account 1, which may write. Results are read back through the controller or
 * straight from repo_, which asks for no login. The expected event counts add up the successful
 * writes of a test so far, those made through the Create helper included, so adding a write to a
 * test means raising its count. The last test goes through the service table instead, to pin the
 * method names and JSON keys the pages use.
 */
#include "controller/recharge/recharge_pack_controller.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "platform/shell/service_table.h"
#include "repository/recharge/recharge_pack_repository.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"

namespace tellam::controller {
namespace {

using base::FieldError;
using testing::Engine;
using testing::FieldErrors;

// Amounts are fen: the defaults are a recharge of 100.00 with a gift of 10.00, the pack "充100送10"
// names. Sort, Remark and the rest keep the defaults of the input record.
service::RechargePackInput Pack(std::string name, int64_t recharge = 10000, int64_t gift = 1000) {
    service::RechargePackInput r;
    r.Name = std::move(name);
    r.RechargeAmt = recharge;
    r.GiftAmt = gift;
    return r;
}

// GiftAmt is deliberately easy to overlook here: it is not set, so an edit built by this helper
// carries the record's default and overwrites the stored gift with it.
RechargePackUpdateRequest Edit(uint64_t id, std::string name, int64_t recharge = 10000) {
    RechargePackUpdateRequest r;
    r.ID = id;
    r.Name = std::move(name);
    r.RechargeAmt = recharge;
    return r;
}

class RechargePackControllerTest : public ::testing::TestWithParam<Engine> {
protected:
    // The database must be open before the repository is built on it, and when opening fails ctl_
    // stays null. Logging in comes last; every controller call in the tests depends on that
    // session.
    void SetUp() override {
        if (!s_.Open(GetParam())) return;
        repo_ = repository::NewRechargePackRepository(s_.tdb.db, clock_);
        ctl_ = NewRechargePack({service::NewRechargePackService(repo_), s_.guard, s_.validator, s_.events});
        s_.LogIn(1);
    }

    // Returns the new pack's ID, or 0 when no pack of that name is found. The name is trimmed and
    // copied before req is moved away, and trimmed because the stored name is: " 充100送10 " is
    // found only as "充100送10".
    uint64_t Create(service::RechargePackInput req) {
        const std::string name = base::TrimSpace(req.Name);
        auto st = ctl_->Create(std::move(req));
        EXPECT_TRUE(st) << st.error().Text();
        auto found = repo_->FindByName(name);
        return found && *found ? (*found)->ID : 0;
    }

    size_t Changes() const { return s_.Emitted("recharge-pack-changed").size(); }

    testing::ControllerStack s_;
    // 1714528800 is 2024-05-01 02:00:00 UTC.
    base::FakeClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(1714528800))};
    std::shared_ptr<repository::RechargePackRepository> repo_;
    std::shared_ptr<RechargePackController> ctl_;
};

TEST_P(RechargePackControllerTest, ACashierReadsThePacksButOnlyAManagerChangesThem) {
    const uint64_t id = Create(Pack("充100送10"));
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    s_.LogIn(cashier);
    EXPECT_TRUE(ctl_->List({})) << "the recharge window lists the packs";
    EXPECT_TRUE(ctl_->Get(id));
    // Each call runs while the list is being built, in the order written, so all five writes have
    // been tried before the first result is checked.
    const std::vector<std::pair<const char*, Status>> writes{
        {"Create", ctl_->Create(Pack("充200送30"))},
        {"Update", ctl_->Update(Edit(id, "改名"))},
        {"Reorder", ctl_->Reorder({std::vector<uint64_t>{id}})},
        {"SetEnabled", ctl_->SetEnabled({id, false})},
        {"Delete", ctl_->Delete(id)},
    };
    for (const auto& [name, st] : writes) {
        ASSERT_FALSE(st) << name;
        EXPECT_TRUE(st.error().Is(ErrManagerOnly)) << name;
    }
    // The pack is still found and still enabled, so neither the refused Delete nor the refused
    // SetEnabled reached the database.
    EXPECT_TRUE(repo_->FindByID(id).value()->Enabled);

    // Without a session the reads fail too, and Create now answers ErrNotLoggedIn rather than
    // ErrManagerOnly: the login is judged before the role.
    ASSERT_TRUE(s_.session->Clear());
    EXPECT_TRUE(ctl_->List({}).error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(ctl_->Get(id).error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(ctl_->Create(Pack("充200送30")).error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_EQ(Changes(), 1u) << "only the first create changed anything";
}

TEST_P(RechargePackControllerTest, RequestsAreRefusedOnTheirFields) {
    // Two bad fields in one request, to show that both are reported together, gift before sort,
    // rather than only the first.
    auto negative = Pack("A", 10000, -1);
    negative.Sort = -1;
    auto longRemark = Pack("A");
    longRemark.Remark = std::string(256, 'x');
    struct Case {
        const char* name;
        service::RechargePackInput req;
        std::vector<FieldError> errors;
    };
    // The values sit one past their limits: 101 characters against 100, 10000001 fen against
    // 10000000. An amount of 0 counts as missing, not as too small. The blank name contains
    // U+3000, the ideographic space, so trimming has to cover more than ASCII.
    const std::vector<Case> cases{
        {"blank name, after trimming", Pack("  \u3000 "), {{"name", "名称为必填字段"}}},
        {"name too long", Pack(std::string(101, 'a')), {{"name", "名称长度不能超过100个字符"}}},
        {"no recharge amount", Pack("A", 0), {{"rechargeAmt", "充值金额为必填字段"}}},
        {"recharge amount too high", Pack("A", 10000001), {{"rechargeAmt", "充值金额必须小于或等于10,000,000"}}},
        {"gift too high", Pack("A", 100, 10000001), {{"giftAmt", "赠送金额必须小于或等于10,000,000"}}},
        {"negative gift and sort", negative, {{"giftAmt", "赠送金额最小只能为0"}, {"sort", "排序号最小只能为0"}}},
        {"remark too long", longRemark, {{"remark", "备注长度不能超过255个字符"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldErrors(ctl_->Create(c.req)), c.errors) << c.name;

    // Spaces around name and remark are removed before storing, not refused.
    auto padded = Pack(" 充100送10 ");
    padded.Remark = "  首充 ";
    const uint64_t id = Create(padded);
    auto stored = ctl_->Get(id).value();
    EXPECT_EQ(stored.Name, "充100送10");
    EXPECT_EQ(stored.Remark, "首充");

    EXPECT_EQ(FieldErrors(ctl_->Update(Edit(id, " "))), (std::vector<FieldError>{{"name", "名称为必填字段"}}));
    EXPECT_EQ(FieldErrors(ctl_->Update(Edit(0, "B"))), (std::vector<FieldError>{{"id", "充值套餐为必填字段"}}));
    EXPECT_EQ(FieldErrors(ctl_->SetEnabled({0, true})), (std::vector<FieldError>{{"id", "充值套餐为必填字段"}}));
    // Only the field is pinned for a repeated ID, not the wording. The error belongs to the list
    // as a whole, "ids", whereas the zero element below is reported under its own index, "ids[1]".
    auto repeated = FieldErrors(ctl_->Reorder({std::vector<uint64_t>{5, 5}}));
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0].Field, "ids");
    EXPECT_EQ(FieldErrors(ctl_->Reorder({})), (std::vector<FieldError>{{"ids", "排序顺序为必填字段"}}));
    EXPECT_EQ(FieldErrors(ctl_->Reorder({std::vector<uint64_t>{5, 0}})),
              (std::vector<FieldError>{{"ids[1]", "排序顺序[1]为必填字段"}}));
    // Page 0 draws no error; only the page size of 101 does.
    EXPECT_EQ(FieldErrors(ctl_->List({0, 101}).error()),
              (std::vector<FieldError>{{"pageSize", "每页条数必须小于或等于100"}}));
    // The one event comes from the padded pack; none of the refused requests announced anything.
    EXPECT_EQ(Changes(), 1u);
}

// Get and Delete take a bare ID, so a zero is answered with a plain text instead of a field error.
// No pack is created here, so 42 names a missing one, and the failed writes emit nothing.
TEST_P(RechargePackControllerTest, IDsOfZeroAndMissingPacksHaveTheirOwnTexts) {
    EXPECT_EQ(ctl_->Get(0).error().Text(), "充值套餐ID不能为空");
    EXPECT_EQ(ctl_->Delete(0).error().Text(), "充值套餐ID不能为空");
    EXPECT_EQ(ctl_->Get(42).error().Text(), "充值套餐不存在");
    EXPECT_EQ(ctl_->Update(Edit(42, "A")).error().Text(), "充值套餐不存在");
    EXPECT_EQ(ctl_->Reorder({std::vector<uint64_t>{42}}).error().Text(), "充值套餐不存在");
    EXPECT_EQ(Changes(), 0u);
}

TEST_P(RechargePackControllerTest, EveryWriteIsAnnouncedAndListsPageFromOne) {
    std::vector<uint64_t> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(Create(Pack("套餐" + std::to_string(i), 10000 * (i + 1))));
    ASSERT_TRUE(ctl_->SetEnabled({ids[1], false}));
    // Only two of the four packs are named. They lead the list below in this order, and the edit's
    // Sort of 5 places ids[0] after them.
    ASSERT_TRUE(ctl_->Reorder({std::vector<uint64_t>{ids[3], ids[1]}}));
    auto edit = Edit(ids[0], "套餐0", 20000);
    edit.Sort = 5;
    ASSERT_TRUE(ctl_->Update(edit));
    ASSERT_TRUE(ctl_->Delete(ids[2]));
    // ids[0] still bears this name after its edit, so the create collides with it.
    auto dup = ctl_->Create(Pack("套餐0"));
    ASSERT_FALSE(dup);
    EXPECT_EQ(dup.error().Text(), "已存在同名充值套餐");
    // Four creates, then one each of SetEnabled, Reorder, Update and Delete make 8; the refused
    // duplicate adds none.
    EXPECT_EQ(Changes(), 8u);
    for (const auto& e : s_.Emitted("recharge-pack-changed")) EXPECT_EQ(e.data, true);

    // Page 0 is read as the first page. Total counts all three remaining packs although the page
    // holds two.
    auto page = ctl_->List({0, 2}).value();
    EXPECT_EQ(page.Total, 3);
    ASSERT_EQ(page.List.size(), 2u);
    EXPECT_EQ(page.List[0].ID, ids[3]);
    EXPECT_EQ(page.List[1].ID, ids[1]);
    EXPECT_FALSE(page.List[1].Enabled) << "a disabled pack is still listed";

    auto all = ctl_->List({}).value();
    ASSERT_EQ(all.List.size(), 3u);
    EXPECT_EQ(all.List[2].ID, ids[0]);
    EXPECT_EQ(all.List[2].RechargeAmt, 20000);
    EXPECT_EQ(all.List[2].GiftAmt, 0) << "an edit writes the gift it is given";
}

TEST_P(RechargePackControllerTest, TheBoundServiceAnswersInThePagesKeys) {
    platform::shell::ServiceTable table;
    ASSERT_TRUE(table.Bind(BindRechargePack(ctl_)));
    // A panic inside a bound method is turned into a test failure here instead of passing as an
    // ordinary error reply.
    auto call = [&](std::string_view method, nlohmann::json args) {
        return table.Call("RechargePack", method, args, {}, [](const platform::shell::PanicInfo& p) {
            ADD_FAILURE() << p.context << ": " << p.message;
        });
    };
    // Only the binding of each name is checked: a null argument may be refused or accepted, as
    // long as the answer is not a ReferenceError. None of these calls may leave a pack behind,
    // since the total below is 1.
    for (const char* method : {"List", "Get", "Create", "Update", "Reorder", "SetEnabled", "Delete"}) {
        auto r = call(method, nlohmann::json::array({nullptr}));
        EXPECT_FALSE(!r && r.error().kind == "ReferenceError") << method;
    }
    auto created = call("Create", nlohmann::json::array({{{"name", "充100送10"}, {"rechargeAmt", 10000},
                                                          {"giftAmt", 1000}}}));
    ASSERT_TRUE(created) << created.error().message;
    auto list = call("List", nlohmann::json::array({nlohmann::json::object()}));
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ((*list)["total"], 1);
    const auto& row = (*list)["list"][0];
    EXPECT_EQ(row["rechargeAmt"], 10000);
    EXPECT_EQ(row["giftAmt"], 1000);
    // Digits stay in place between the syllables: 充 gives "chong" and "c", 送 gives "song" and "s".
    EXPECT_EQ(row["namePinyin"], "chong100song10");
    EXPECT_EQ(row["nameInitial"], "c100s10");
    EXPECT_EQ(row["enabled"], true);
    EXPECT_EQ(row["sort"], 0);
    EXPECT_TRUE(row["createdAt"].is_string());
    EXPECT_TRUE(row["updatedAt"].is_string());
}

// Parameterised tests do not run until they are instantiated, so the suite depends on this line.
TL_INSTANTIATE_FOR_ENGINES(RechargePackControllerTest);

}  // namespace
}  // namespace tellam::controller
