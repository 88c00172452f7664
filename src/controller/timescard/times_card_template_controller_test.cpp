/*
 * Runs the times-card template controller on a real service and repository, once for each database
 * engine the suite is instantiated with. The fixture opens a controller stack, builds the item
 * repository, the template service and the controller on its database, and logs in account 1.
 * Tests then switch the login, send requests through the controller and compare the refusals, the
 * stored rows and the emitted change events. The item repository is shared with the service, so a
 * test can disable an item directly and see the template's answer change.
 */
#include "controller/timescard/times_card_template_controller.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "repository/catalogue/consume_item_repository.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"

namespace tellam::controller {
namespace {

using base::FieldError;
using service::TimesCardTemplateSaveRequest;
using service::TimesCardTemplateUpdateRequest;
using testing::Engine;
using testing::FieldErrors;
using Fields = std::vector<FieldError>;

// A request that passes every field rule as it stands, so a test only has to break the field it is
// about. Leaving out the items makes a template that covers all items.
TimesCardTemplateSaveRequest Template(std::string name, std::vector<uint64_t> items = {}) {
    TimesCardTemplateSaveRequest r;
    r.Name = std::move(name);
    r.Duration = model::TimesCardDuration("month");
    r.ItemIDs = std::move(items);
    r.TotalTimes = 10;
    r.Amount = 50000;
    return r;
}

// Drops the value and keeps the error, so that Create, which returns a Result, can sit in one
// table with the methods that return a plain Status.
template <class T>
Status StatusOf(const Result<T>& r) {
    if (!r) return Fail(r.error());
    return Ok();
}

TimesCardTemplateUpdateRequest Edit(uint64_t id, TimesCardTemplateSaveRequest body) {
    TimesCardTemplateUpdateRequest r;
    // The update request derives from the save request. Assigning through the base reference fills
    // just the inherited fields, and the id is set after it.
    static_cast<TimesCardTemplateSaveRequest&>(r) = std::move(body);
    r.ID = id;
    return r;
}

class TimesCardTemplateControllerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (!s_.Open(GetParam())) return;
        items_ = repository::NewConsumeItemRepository(s_.tdb.db, base::SystemClock());
        auto templates = service::NewTimesCardTemplateService(
            repository::NewTimesCardTemplateRepository(s_.tdb.db, base::SystemClock()), items_);
        c_ = NewTimesCardTemplate({templates, s_.guard, s_.validator, s_.events});
        s_.LogIn(1);
    }

    uint64_t AddItem(std::string name) {
        model::ConsumeItem item;
        item.Name = std::move(name);
        item.NormalPrice = 3000;
        item.MemberPrice = 2500;
        EXPECT_TRUE(items_->Create(item));
        return item.ID;
    }

    uint64_t Create(TimesCardTemplateSaveRequest req) {
        auto made = c_->Create(std::move(req));
        // The error text is read only when the expectation fails, so error() is not called on a
        // successful result. A failed create gives id 0, which the controller refuses.
        EXPECT_TRUE(made) << made.error().Text();
        return made ? made->ID : 0;
    }

    size_t Changes() const { return s_.Emitted("times-card-template-changed").size(); }

    testing::ControllerStack s_;
    std::shared_ptr<repository::ConsumeItemRepository> items_;
    std::shared_ptr<TimesCardTemplateController> c_;
};

TEST_P(TimesCardTemplateControllerTest, EveryLoginReadsAndOnlyAManagerWrites) {
    const uint64_t id = Create(Template("月卡"));
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    s_.LogIn(cashier);
    EXPECT_TRUE(c_->List({0, 0, true})) << "the card-opening window lists the templates";
    EXPECT_TRUE(c_->Get(id));

    // The braced list runs the five calls in order while the cashier is logged in. Each carries a
    // usable id or body, so the role is the one reason left to refuse it.
    const std::vector<std::pair<const char*, Status>> writes{
        {"Create", StatusOf(c_->Create(Template("季卡")))},
        {"Update", c_->Update(Edit(id, Template("改名")))},
        {"Reorder", c_->Reorder({std::vector<uint64_t>{id}})},
        {"SetEnabled", c_->SetEnabled({id, false})},
        {"Delete", c_->Delete(id)},
    };
    for (const auto& [name, st] : writes) {
        ASSERT_FALSE(st) << name;
        EXPECT_TRUE(st.error().Is(ErrManagerOnly)) << name << ": " << st.error().Text();
    }
    s_.LogIn(1);
    auto still = c_->Get(id);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->Name, "月卡");
    EXPECT_TRUE(still->Enabled);

    ASSERT_TRUE(s_.session->Clear());
    EXPECT_TRUE(c_->List({}).error().Is(infra::session::ErrNotLoggedIn));
    // With a login, id 0 would give ErrTimesCardTemplateIDRequired instead, so this expectation
    // fixes the order of the two checks.
    EXPECT_TRUE(c_->Get(0).error().Is(infra::session::ErrNotLoggedIn)) << "the login comes first";
    EXPECT_TRUE(c_->Delete(id).error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_EQ(Changes(), 1u) << "only the first create changed anything";
}

TEST_P(TimesCardTemplateControllerTest, RequestsAreRefusedOnTheirFields) {
    // Most values lie one step past their limit, such as 51 characters against 50 and 3651 days
    // against 3650. Item 3 passes and item 0 does not, hence the single item error at index 1.
    auto bad = Template(std::string(51, 'x'), {3, 0});
    bad.Duration = model::TimesCardDuration("week");
    bad.CustomDays = 3651;
    bad.TotalTimes = 0;
    bad.DailyLimit = -1;
    bad.Amount = 10000001;
    bad.DefaultRemark = std::string(256, 'r');
    bad.Sort = -1;
    // The comparison depends on order: errors come in the order of the fields. A total of 0 counts
    // as missing, so it reports the required rule.
    EXPECT_EQ(FieldErrors(c_->Create(bad).error()),
              (Fields{{"name", "卡种名称长度不能超过50个字符"},
                      {"duration", "有效期必须是[day1 day3 day7 day15 halfMonth month quarter year custom permanent]中的一个"},
                      {"customDays", "自定义天数必须小于或等于3,650"},
                      {"itemIds[1]", "可用项目[1]最小只能为1"},
                      {"totalTimes", "总次数为必填字段"},
                      {"dailyLimit", "每日次数上限最小只能为0"},
                      {"amount", "开卡金额必须小于或等于10,000,000"},
                      {"defaultRemark", "默认备注长度不能超过255个字符"},
                      {"sort", "排序号最小只能为0"}}));
    EXPECT_EQ(FieldErrors(c_->Update(Edit(0, Template("月卡")))), (Fields{{"id", "计次卡卡种为必填字段"}}));
    EXPECT_EQ(FieldErrors(c_->List({0, 101, false}).error()), (Fields{{"pageSize", "每页条数必须小于或等于100"}}));

    const auto repeated = FieldErrors(c_->Reorder({std::vector<uint64_t>{9, 9}}));
    ASSERT_EQ(repeated.size(), 1u) << "the request rule refuses a repeat before the service looks";
    EXPECT_EQ(repeated[0].Field, "ids");
    EXPECT_EQ(FieldErrors(c_->Reorder({})), (Fields{{"ids", "排序顺序为必填字段"}}));

    // A bare id has no request record and so no field errors; zero comes back as an error of its
    // own.
    EXPECT_TRUE(c_->Get(0).error().Is(service::ErrTimesCardTemplateIDRequired));
    EXPECT_TRUE(c_->Delete(0).error().Is(service::ErrTimesCardTemplateIDRequired));
    EXPECT_TRUE(c_->Create(Template("  ")).error().Is(service::ErrTimesCardTemplateNameRequired))
        << "a name of blanks passes the rule and is refused once trimmed";
    EXPECT_EQ(Changes(), 0u) << "no event follows a failure";
}

TEST_P(TimesCardTemplateControllerTest, AnswersCarryTheItemsAndEachWriteRefreshesTheWindows) {
    const uint64_t wash = AddItem("精洗"), wax = AddItem("打蜡");
    // A repeated item is merged here, not refused as in Reorder: three ids give two items, in the
    // order first named.
    auto req = Template(" 洗车卡 ", {wash, wash, wax});
    req.DefaultRemark = " 周末可用 ";
    auto made = c_->Create(req);
    ASSERT_TRUE(made) << made.error().Text();
    EXPECT_EQ(made->Name, "洗车卡");
    EXPECT_EQ(made->DefaultRemark, "周末可用");
    EXPECT_TRUE(made->Valid);
    const auto json = nlohmann::json(*made);
    EXPECT_EQ(json["items"], nlohmann::json::parse(R"([
        {"consumeItemId": )" + std::to_string(wash) + R"(, "itemName": "精洗", "status": "ok"},
        {"consumeItemId": )" + std::to_string(wax) + R"(, "itemName": "打蜡", "status": "ok"}])"));
    EXPECT_EQ(nlohmann::json(*c_->Create(Template("全能卡")))["items"], nlohmann::json::array())
        << "an all-items template answers an empty list, not null";

    // The template itself is not written again, yet its next answer is invalid, because the item's
    // current state decides.
    ASSERT_TRUE(items_->SetEnabled(wax, false));
    auto listed = c_->List({0, 1, false});
    ASSERT_TRUE(listed) << listed.error().Text();
    EXPECT_EQ(listed->Total, 2) << "page 0 with a page size reads as the first page";
    ASSERT_EQ(listed->List.size(), 1u);
    EXPECT_FALSE(listed->List[0].Valid);
    EXPECT_EQ(listed->List[0].Items[1].Status, "disabled");

    // Keeping its own name is no clash for an edit. This also drops the disabled item.
    ASSERT_TRUE(c_->Update(Edit(made->ID, Template("洗车卡", {wash}))));
    ASSERT_TRUE(c_->SetEnabled({made->ID, false}));
    // Two templates exist and one was just switched off, so the enabled-only filter counts 1.
    EXPECT_EQ(c_->List({0, 0, true}).value().Total, 1);
    ASSERT_TRUE(c_->Reorder({std::vector<uint64_t>{made->ID}}));
    ASSERT_TRUE(c_->Delete(made->ID));
    EXPECT_TRUE(c_->Get(made->ID).error().Is(service::ErrTimesCardTemplateNotFound));
    const auto changes = s_.Emitted("times-card-template-changed");
    ASSERT_EQ(changes.size(), 6u) << "two creates, an edit, a switch, a reorder, a delete";
    EXPECT_EQ(changes[0].data, true);
    EXPECT_TRUE(c_->Create(Template("洗车卡"))) << "deleting freed the name";
}

TL_INSTANTIATE_FOR_ENGINES(TimesCardTemplateControllerTest);

}  // namespace
}  // namespace tellam::controller
