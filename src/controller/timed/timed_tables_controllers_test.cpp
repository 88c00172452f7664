/*
 * Drives both controllers over a real repository and service stack, once per database engine, and
 * checks who may read or write, which fields are refused and which events follow. SetUp builds the
 * stack and logs in account 1, which may write; a test that needs less access logs in another
 * account or clears the session. The create helpers add rows through the controllers, so each of
 * their calls also adds one change event to the counts the tests compare.
 */
#include <gtest/gtest.h>

#include "controller/timed/timed_service_table_controller.h"
#include "base/clock.h"
#include "controller/timed/timed_service_template_controller.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"

namespace tellam::controller {
namespace {

using base::FieldError;
using service::TimedServiceTemplateSaveRequest;
using service::TimedServiceTemplateUpdateRequest;
using testing::Engine;
using testing::FieldErrors;
using Fields = std::vector<FieldError>;

// A request that passes every rule, so a test can spoil single fields and know that the errors
// come from those alone.
TimedServiceTemplateSaveRequest Template(std::string name) {
    TimedServiceTemplateSaveRequest r;
    r.Name = std::move(name);
    r.InitialMinutes = 60;
    r.InitialFee = 3000;
    r.UnitMinutes = 30;
    r.OvertimePrice = 2000;
    r.BillingRule = model::TimedBillingRule("floor");
    return r;
}

class TimedTablesControllersTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // When the engine does not open, both controllers stay null.
        if (!s_.Open(GetParam())) return;
        auto tableRepo = repository::NewTimedServiceTableRepository(s_.tdb.db, base::SystemClock());
        // The lookup given to the table service finds no timed services, so no table is in use:
        // InUse reads false below and Delete meets no running service.
        auto tables = service::NewTimedServiceTableService(tableRepo, [](const std::vector<uint64_t>&) {
            return Result<std::vector<model::TimedService>>();
        });
        auto templates = service::NewTimedServiceTemplateService(
            repository::NewTimedServiceTemplateRepository(s_.tdb.db, base::SystemClock()), tableRepo);
        tables_ = NewTimedServiceTable({tables, s_.guard, s_.validator, s_.events});
        templates_ = NewTimedServiceTemplate({templates, s_.guard, s_.validator, s_.events});
        s_.LogIn(1);
    }

    // Create answers no ID, so the row is looked up again by its name; 0 means it was not found. A
    // test should give each table its own name, or front() may be another row.
    uint64_t CreateTable(std::string name) {
        EXPECT_TRUE(tables_->Create({name, ""}));
        auto listed = tables_->List({0, 0, name});
        return listed && !listed->List.empty() ? listed->List.front().ID : 0;
    }

    uint64_t CreateTemplate(std::string name) {
        EXPECT_TRUE(templates_->Create(Template(name)));
        auto listed = templates_->List({0, 0, name});
        return listed && !listed->List.empty() ? listed->List.front().ID : 0;
    }

    // Counts the events sent since SetUp, those of the helpers included.
    size_t TableChanges() const { return s_.Emitted("timed-service-table-changed").size(); }
    size_t TemplateChanges() const { return s_.Emitted("timed-service-template-changed").size(); }

    testing::ControllerStack s_;
    std::shared_ptr<TimedServiceTableController> tables_;
    std::shared_ptr<TimedServiceTemplateController> templates_;
};

// The rows are made while account 1 is still logged in, since the cashier could not create them.
TEST_P(TimedTablesControllersTest, EveryLoginReadsAndOnlyAManagerWrites) {
    const uint64_t table = CreateTable("1号桌");
    const uint64_t tpl = CreateTemplate("台球");
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    s_.LogIn(cashier);
    EXPECT_TRUE(tables_->List({})) << "the start window lists the tables";
    EXPECT_TRUE(tables_->Get(table));
    EXPECT_TRUE(templates_->List({}));
    EXPECT_TRUE(templates_->Get(tpl));

    TimedServiceTableUpdateRequest rename;
    rename.ID = table;
    rename.Name = "改名";
    TimedServiceTemplateUpdateRequest retune;
    // The cast assigns only the save part of the update request; the ID is set separately on the
    // next line.
    static_cast<TimedServiceTemplateSaveRequest&>(retune) = Template("改名");
    retune.ID = tpl;
    // All eight writes run here, in the order written, before the loop looks at any answer. Each
    // request is well formed and names an existing row where it needs one, so only the manager
    // check can refuse it.
    const std::vector<std::pair<const char*, Status>> writes{
        {"table Create", tables_->Create({"2号桌", ""})},
        {"table Update", tables_->Update(rename)},
        {"table Reorder", tables_->Reorder({std::vector<uint64_t>{table}})},
        {"table Delete", tables_->Delete(table)},
        {"template Create", templates_->Create(Template("棋牌"))},
        {"template Update", templates_->Update(retune)},
        {"template Reorder", templates_->Reorder({std::vector<uint64_t>{tpl}})},
        {"template Delete", templates_->Delete(tpl)},
    };
    for (const auto& [name, st] : writes) {
        ASSERT_FALSE(st) << name;
        EXPECT_TRUE(st.error().Is(ErrManagerOnly)) << name;
    }

    ASSERT_TRUE(s_.session->Clear());
    EXPECT_TRUE(tables_->List({}).error().Is(infra::session::ErrNotLoggedIn));
    // Id 0 would fail on its own too; the login error shows which check runs first.
    EXPECT_TRUE(tables_->Get(0).error().Is(infra::session::ErrNotLoggedIn)) << "the login comes first";
    EXPECT_TRUE(templates_->Get(tpl).error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(templates_->Delete(tpl).error().Is(infra::session::ErrNotLoggedIn));
    // One event comes from CreateTable as account 1; the cashier's four table writes were refused
    // and add none.
    EXPECT_EQ(TableChanges(), 1u) << "only the first create changed anything";
    EXPECT_EQ(TemplateChanges(), 1u);
}

TEST_P(TimedTablesControllersTest, RequestsAreRefusedOnTheirFields) {
    // Both faults come back in one answer, in the order of the schema's fields. The remark has 256
    // characters, one over its limit.
    EXPECT_EQ(FieldErrors(tables_->Create({"", std::string(256, 'x')})),
              (Fields{{"name", "桌台名称为必填字段"}, {"remark", "备注长度不能超过255个字符"}}));
    EXPECT_EQ(FieldErrors(tables_->Create({std::string(51, 'x'), ""})),
              (Fields{{"name", "桌台名称长度不能超过50个字符"}}));
    // The list is present but empty, so it passes required and fails min=1.
    EXPECT_EQ(FieldErrors(tables_->Reorder({std::vector<uint64_t>{}})),
              (Fields{{"ids", "排序顺序必须至少包含1项"}}));
    // 201 is one over the limit. Page 0 has become 1 before the check, so the page is not among
    // the refused fields.
    EXPECT_EQ(FieldErrors(tables_->List({0, 201, ""}).error()),
              (Fields{{"pageSize", "每页条数必须小于或等于200"}}));
    EXPECT_TRUE(tables_->Get(0).error().Is(service::ErrTimedServiceTableIDRequired));
    EXPECT_TRUE(tables_->Delete(0).error().Is(service::ErrTimedServiceTableIDRequired));

    // Three fields are spoilt and three errors come back: a unit of 0 counts as missing under
    // required, -1 lies below the minimum of 0, and the rule is neither floor nor ceil.
    auto bad = Template("台球");
    bad.UnitMinutes = 0;
    bad.OvertimePrice = -1;
    bad.BillingRule = model::TimedBillingRule("round");
    EXPECT_EQ(FieldErrors(templates_->Create(bad)),
              (Fields{{"unitMinutes", "最小单位为必填字段"},
                      {"overtimePrice", "超时单价最小只能为0"},
                      {"billingRule", "计费临界规则必须是[floor ceil]中的一个"}}));
    // The ID keeps its default of 0, which is refused as a missing value although the rest of the
    // request is good.
    TimedServiceTemplateUpdateRequest noID;
    static_cast<TimedServiceTemplateSaveRequest&>(noID) = Template("台球");
    EXPECT_EQ(FieldErrors(templates_->Update(noID)), (Fields{{"id", "计费方案为必填字段"}}));
    EXPECT_TRUE(templates_->Get(0).error().Is(service::ErrTimedServiceTemplateIDRequired));
    EXPECT_EQ(TableChanges() + TemplateChanges(), 0u) << "no event follows a failure";
}

TEST_P(TimedTablesControllersTest, AnswersCarryTheRecordAndEachWriteRefreshesTheWindows) {
    const uint64_t a = CreateTable("1号桌"), b = CreateTable("2号桌");
    // The order given is b, a, so b takes Sort 0 and leads the list below, although it was created
    // second.
    ASSERT_TRUE(tables_->Reorder({std::vector<uint64_t>{b, a}}));
    // One row per page with two tables stored: List holds one row while Total still counts both.
    auto page = tables_->List({0, 1, ""});
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(page->Total, 2) << "page 0 with a page size reads as the first page";
    ASSERT_EQ(page->List.size(), 1u);
    EXPECT_EQ(page->List[0].ID, b);
    EXPECT_EQ(page->List[0].Sort, 0);
    EXPECT_FALSE(page->List[0].InUse);
    EXPECT_NE(page->List[0].CreatedAt, model::TimePoint{});
    ASSERT_TRUE(tables_->Delete(a));
    EXPECT_EQ(tables_->Get(a).error().Text(), "桌台不存在或已删除");
    // Two creates, one reorder and one delete make four events; the reads between them add none.
    EXPECT_EQ(TableChanges(), 4u);
    for (const auto& e : s_.Emitted("timed-service-table-changed")) EXPECT_EQ(e.data, true);

    auto tpl = Template("台球");
    // Table a is deleted by now, so the template has to name b as its default table.
    tpl.DefaultTableID = b;
    tpl.BillingRule = model::TimedBillingRule("ceil");
    ASSERT_TRUE(templates_->Create(tpl));
    auto got = templates_->List({});
    ASSERT_TRUE(got);
    ASSERT_EQ(got->List.size(), 1u);
    EXPECT_EQ(got->List[0].BillingRule, "ceil");
    EXPECT_EQ(got->List[0].DefaultTableID, b);
    EXPECT_EQ(got->List[0].UnitMinutes, 30);
    ASSERT_TRUE(templates_->Delete(got->List[0].ID));
    // One create and one delete; listing the templates sent nothing.
    EXPECT_EQ(TemplateChanges(), 2u);
}

TL_INSTANTIATE_FOR_ENGINES(TimedTablesControllersTest);

}  // namespace
}  // namespace tellam::controller
