/*
 * Runs the catalogue controller against a real service and repository on each database engine,
 * covering access rights, field errors, change events, ordering and the JSON the pages get. The
 * fixture logs in account 1, which may write, and tests that need less switch account or clear the
 * session. Counting emitted change events shows whether refused calls left the catalogue alone.
 * The last test goes through the bound service table instead of calling the controller directly.
 */
#include "controller/catalogue/consume_item_controller.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "platform/shell/service_table.h"
#include "repository/catalogue/consume_item_repository.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/temp_config.h"

namespace tellam::controller {
namespace {

using base::FieldError;
using testing::Engine;
using testing::FieldErrors;

// The defaults make a valid request, so each test spells out only the field it is about. A member
// price of 0 stands for none given.
ConsumeItemCreateRequest Item(std::string name, int64_t normal = 1000, int64_t member = 0) {
    ConsumeItemCreateRequest r;
    r.Name = std::move(name);
    r.NormalPrice = normal;
    r.MemberPrice = member;
    return r;
}

class ConsumeItemControllerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // Without a database ctl_ stays null.
        if (!s_.Open(GetParam())) return;
        repo_ = repository::NewConsumeItemRepository(s_.tdb.db, base::SystemClock());
        items_ = service::NewConsumeItemService(repo_, repository::NewBillRepository(s_.tdb.db, base::SystemClock()), config_.cfg);
        ctl_ = NewConsumeItemController({items_, s_.guard, s_.validator, s_.events});
        s_.LogIn(1);
    }

    // The controller answers only with a status, so the id is looked up by name, trimmed as the
    // controller stores it. Names within a test should differ for this to find the right row.
    // Gives 0 when there is no such row.
    uint64_t Create(ConsumeItemCreateRequest req) {
        const std::string name = req.Name;
        auto st = ctl_->Create(std::move(req));
        EXPECT_TRUE(st) << st.error().Text();
        auto found = repo_->FindByName(base::TrimSpace(name));
        return found && *found ? (*found)->ID : 0;
    }

    size_t Changes() const { return s_.Emitted("consume-item-changed").size(); }

    // Declared first, so the database outlives the repository and services that use it.
    testing::ControllerStack s_;
    testing::TempConfig config_;
    std::shared_ptr<repository::ConsumeItemRepository> repo_;
    std::shared_ptr<service::ConsumeItemService> items_;
    std::shared_ptr<ConsumeItemController> ctl_;
};

TEST_P(ConsumeItemControllerTest, EveryMethodNeedsALoginAndEveryWriteAManager) {
    const uint64_t id = Create(Item("洗剪吹"));
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    s_.LogIn(cashier);
    EXPECT_TRUE(ctl_->List({}));
    EXPECT_TRUE(ctl_->Get(id)) << "the till reads the catalogue";
    // All five calls run while this list is built, before the first check. Their requests are
    // valid, so the account's role is the only reason left to refuse them.
    const std::vector<std::pair<const char*, Status>> writes{
        {"Create", ctl_->Create(Item("烫发"))},
        {"Update", ctl_->Update({{"改名", 1000, 0, 0, "", ""}, id})},
        {"Reorder", ctl_->Reorder({std::vector<uint64_t>{id}})},
        {"SetEnabled", ctl_->SetEnabled({id, false})},
        {"Delete", ctl_->Delete(id)},
    };
    for (const auto& [name, st] : writes) {
        ASSERT_FALSE(st) << name;
        EXPECT_TRUE(st.error().Is(ErrManagerOnly)) << name;
    }

    // With no session even the reads fail, and the writes report the missing login rather than the
    // missing manager role.
    ASSERT_TRUE(s_.session->Clear());
    EXPECT_TRUE(ctl_->List({}).error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(ctl_->Get(id).error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(ctl_->OrderForMember(1).error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(ctl_->Create(Item("烫发")).error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_EQ(Changes(), 1u) << "only the first create changed anything";
}

TEST_P(ConsumeItemControllerTest, RequestsAreRefusedOnTheirFields) {
    auto blueDash = Item("A");
    blueDash.ColorKey = "blue-1";
    // Two faults in one request: both must be reported together, in field order, and not just the
    // first.
    auto negative = Item("A", 1000, -1);
    negative.Sort = -1;
    struct Case {
        const char* name;
        ConsumeItemCreateRequest req;
        std::vector<FieldError> errors;
    };
    // The blank name contains an ideographic space as well as ASCII ones, and it is refused only
    // by the second validation, after trimming. The price 10000001 is one above the limit.
    const std::vector<Case> cases{
        {"blank name, after trimming", Item("  \u3000 "), {{"name", "名称为必填字段"}}},
        {"no price", Item("A", 0), {{"normalPrice", "散客价为必填字段"}}},
        {"price too high", Item("A", 10000001), {{"normalPrice", "散客价必须小于或等于10,000,000"}}},
        {"colour key with a dash", blueDash, {{"colorKey", "卡片背景色只能包含字母和数字"}}},
        {"negative member price and sort", negative,
         {{"memberPrice", "会员价最小只能为1"}, {"sort", "排序号最小只能为0"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldErrors(ctl_->Create(c.req)), c.errors) << c.name;

    auto blue1 = Item(" 洗剪吹 ");
    blue1.ColorKey = "blue1";
    blue1.Remark = "  备注 ";
    // The padded name goes in as typed; the reads below show that the stored texts lost their
    // outer blanks and kept the rest.
    const uint64_t id = Create(blue1);
    auto stored = ctl_->Get(id).value();
    EXPECT_EQ(stored.Name, "洗剪吹");
    EXPECT_EQ(stored.ColorKey, "blue1");
    EXPECT_EQ(stored.Remark, "备注");

    // Update trims and checks again just as Create does, so a name of one blank is missing here
    // too.
    EXPECT_EQ(FieldErrors(ctl_->Update({{" ", 1000, 0, 0, "", ""}, id})),
              (std::vector<FieldError>{{"name", "名称为必填字段"}}));
    EXPECT_EQ(FieldErrors(ctl_->Update({{"B", 1000, 0, 0, "", ""}, 0})),
              (std::vector<FieldError>{{"id", "消费项目为必填字段"}}));
    // The validator's catalogue has no Chinese text for a repeat; the field is what counts.
    auto repeated = FieldErrors(ctl_->Reorder({std::vector<uint64_t>{3, 3}}));
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0].Field, "ids");
    EXPECT_EQ(FieldErrors(ctl_->Reorder({})), (std::vector<FieldError>{{"ids", "排序顺序为必填字段"}}));
    // An error inside a list names its position counted from zero, so the 0 in second place is
    // ids[1].
    EXPECT_EQ(FieldErrors(ctl_->Reorder({std::vector<uint64_t>{5, 0}})),
              (std::vector<FieldError>{{"ids[1]", "排序顺序[1]为必填字段"}}));
    // Page 0 is raised to 1 before validation because a size is given, so only the size of 101 is
    // reported.
    EXPECT_EQ(FieldErrors(ctl_->List({{0, 101, std::nullopt}}).error()),
              (std::vector<FieldError>{{"pageSize", "每页条数必须小于或等于100"}}));
    // The one event comes from the valid create; none of the refused calls added another.
    EXPECT_EQ(Changes(), 1u);
}

TEST_P(ConsumeItemControllerTest, IDsOfZeroHaveTheirOwnTexts) {
    EXPECT_EQ(ctl_->Get(0).error().Text(), "消费项目ID不能为空");
    EXPECT_EQ(ctl_->Delete(0).error().Text(), "消费项目 ID 不能为空");
    EXPECT_EQ(ctl_->OrderForMember(0).error().Text(), "会员ID不能为空");
    // No item has been created in this test, so 42 is well formed but matches no row.
    EXPECT_EQ(ctl_->Get(42).error().Text(), "消费项目不存在");
}

TEST_P(ConsumeItemControllerTest, WritesAreAnnouncedAndListsPageFromOne) {
    std::vector<uint64_t> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(Create(Item("项目" + std::to_string(i), 1000 + i)));
    ASSERT_TRUE(ctl_->SetEnabled({ids[1], false}));
    // Names only two of the items; the others keep their own sort numbers.
    ASSERT_TRUE(ctl_->Reorder({std::vector<uint64_t>{ids[4], ids[2]}}));
    // Sort 9 moves this item to the end, and the member price of 0 is checked further down.
    ASSERT_TRUE(ctl_->Update({{"项目0", 2000, 0, 9, "", ""}, ids[0]}));
    ASSERT_TRUE(ctl_->Delete(ids[3]));
    // Five creates and one each of SetEnabled, Reorder, Update and Delete: 5 + 4 = 9.
    EXPECT_EQ(Changes(), 9u);
    for (const auto& e : s_.Emitted("consume-item-changed")) EXPECT_EQ(e.data, true);

    // Page 0 with size 2 is served as page 1. The total counts all 4 rows left after the delete,
    // including the disabled one.
    auto page = ctl_->List({{0, 2, std::nullopt}}).value();
    EXPECT_EQ(page.Total, 4);
    ASSERT_EQ(page.List.size(), 2u);
    EXPECT_EQ(page.List[0].ID, ids[1]) << "equal sorts go by id";
    EXPECT_EQ(page.List[1].ID, ids[4]);

    // Size 0 turns paging off, and the last value keeps enabled items only, so ids[1] is missing
    // along with the deleted ids[3].
    auto all = ctl_->List({{0, 0, true}}).value();
    std::vector<uint64_t> order;
    for (const auto& r : all.List) order.push_back(r.ID);
    EXPECT_EQ(order, (std::vector<uint64_t>{ids[4], ids[2], ids[0]}));
    // An item saved with a member price of 0 takes over its normal price, here 2000.
    EXPECT_EQ(all.List[2].MemberPrice, 2000);

    EXPECT_EQ(ctl_->OrderForMember(7).value(), order) << "the habit order is off by default";
}

TEST_P(ConsumeItemControllerTest, TheBoundServiceAnswersInThePagesKeys) {
    platform::shell::ServiceTable table;
    ASSERT_TRUE(table.Bind(BindConsumeItem(ctl_)));
    // Calls a method as a page would, by name and with JSON arguments. A panic inside it is turned
    // into a test failure with its context.
    auto call = [&](std::string_view method, nlohmann::json args) {
        return table.Call("ConsumeItem", method, args, {}, [](const platform::shell::PanicInfo& p) {
            ADD_FAILURE() << p.context << ": " << p.message;
        });
    };
    // Null isn't a sensible argument for these methods, so other errors are accepted. Only a
    // ReferenceError counts, as it means the name isn't bound.
    for (const char* method : {"List", "Get", "OrderForMember", "Create", "Update", "Reorder", "SetEnabled", "Delete"}) {
        auto r = call(method, nlohmann::json::array({nullptr}));
        EXPECT_FALSE(!r && r.error().kind == "ReferenceError") << method;
    }
    auto created = call("Create", nlohmann::json::array({{{"name", "洗剪吹"}, {"normalPrice", 3000}}}));
    ASSERT_TRUE(created) << created.error().message;
    auto list = call("List", nlohmann::json::array({nlohmann::json::object()}));
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ((*list)["total"], 1);
    const auto& row = (*list)["list"][0];
    // Not sent by the page: the member price follows the normal price, and the pinyin and initials
    // below are derived from the name.
    EXPECT_EQ(row["memberPrice"], 3000);
    EXPECT_EQ(row["namePinyin"], "xijianchui");
    EXPECT_EQ(row["nameInitial"], "xjc");
    EXPECT_EQ(row["enabled"], true);
    EXPECT_TRUE(row["createdAt"].is_string());
}

// Runs every TEST_P above once per engine; without it the parameterised tests would have no
// instances.
TL_INSTANTIATE_FOR_ENGINES(ConsumeItemControllerTest);

}  // namespace
}  // namespace tellam::controller
