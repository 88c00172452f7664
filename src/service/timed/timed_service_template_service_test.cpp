/*
 * Exercises the billing template service end to end: requests go through the service into
 * repositories on a migrated test database, and results are read back through the service. The
 * fixture builds the service on the same table repository the tests use, so a table added or
 * deleted directly is what the default table check sees. Most tests start from one valid request
 * and change a field or two, which ties a refusal to that change.
 */
#include "service/timed/timed_service_template_service.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/record_store.h"
#include "model/timed_billing.h"
#include "service/timed/timed_service_table_service.h"
#include "testing/migrated_database.h"
#include "testing/name_race.h"

namespace tellam::service {
namespace {

using model::TimedServiceTemplate;

// A request that passes every check as it stands, with no default table, so a case fails only for
// what it edits. Names must differ within one test, since a second live template of the same name
// is refused.
TimedServiceTemplateSaveRequest Input(std::string name) {
    TimedServiceTemplateSaveRequest in;
    in.Name = std::move(name);
    in.InitialMinutes = 60;
    in.InitialFee = 3000;
    in.UnitMinutes = 30;
    in.OvertimePrice = 2000;
    in.BillingRule = model::TimedBillingRule("floor");
    return in;
}

class TimedServiceTemplateServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database the pointers below stay null, so nothing may be built from it.
        if (!Ready()) return;
        repo_ = repository::NewTimedServiceTemplateRepository(tdb_.db, clock_);
        tableRepo_ = repository::NewTimedServiceTableRepository(tdb_.db, clock_);
        templates_ = NewTimedServiceTemplateService(repo_, tableRepo_);
    }

    // A failed create is recorded but does not stop the test; the 0 returned then is no valid id,
    // so later steps may fail as well.
    uint64_t Add(const TimedServiceTemplateSaveRequest& in) {
        auto made = templates_->Create(in);
        EXPECT_TRUE(made) << made.error().Text();
        return made ? made->ID : 0;
    }

    // Goes straight to the repository, past the table service. The id returned is the one Create
    // writes back into `t`.
    uint64_t AddTable(std::string name) {
        model::TimedServiceTable t;
        t.Name = std::move(name);
        EXPECT_TRUE(tableRepo_->Create(t));
        return t.ID;
    }

    // Takes the value unchecked, so `id` must name a live template.
    TimedServiceTemplateResponse Get(uint64_t id) { return templates_->GetByID(id).value(); }

    // Fixed and never advanced here, so the repositories get the same time in every run.
    base::FakeClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(1714528800))};
    std::shared_ptr<repository::TimedServiceTemplateRepository> repo_;
    std::shared_ptr<repository::TimedServiceTableRepository> tableRepo_;
    std::shared_ptr<TimedServiceTemplateService> templates_;
};

// Two cases carry two faults each, and the error that comes back shows which check ran first: a
// blank name beats unit 0, and unit 0 beats table 999.
TEST_P(TimedServiceTemplateServiceTest, TheBuildChecksNameThenParametersThenTheDefaultTable) {
    using Edit = std::function<void(TimedServiceTemplateSaveRequest&)>;
    // The id is captured by value because the inner lambda runs after this call has returned.
    const auto withTable = [](uint64_t id) {
        return [id](TimedServiceTemplateSaveRequest& in) { in.DefaultTableID = id; };
    };
    struct Case {
        const char* what;
        Edit edit;
        const Error* want;  // null: accepted
    };
    const Error& invalid = model::ErrTimedBillingParamsInvalid;
    const Case cases[] = {
        {"blank name before bad parameters",
         [](auto& in) {
             in.Name = "  ";
             in.UnitMinutes = 0;
         },
         &ErrTimedServiceTemplateNameRequired},
        {"unit 0 before a missing table",
         [](auto& in) {
             in.UnitMinutes = 0;
             in.DefaultTableID = 999;
         },
         &invalid},
        {"unit above a day", [](auto& in) { in.UnitMinutes = 1441; }, &invalid},
        {"initial beyond a week", [](auto& in) { in.InitialMinutes = 10081; }, &invalid},
        {"negative initial minutes", [](auto& in) { in.InitialMinutes = -1; }, &invalid},
        {"fee above the limit", [](auto& in) { in.InitialFee = 10'000'001; }, &invalid},
        {"negative overtime price", [](auto& in) { in.OvertimePrice = -1; }, &invalid},
        {"rule in capitals", [](auto& in) { in.BillingRule = model::TimedBillingRule("Floor"); }, &invalid},
        {"empty rule", [](auto& in) { in.BillingRule = model::TimedBillingRule(""); }, &invalid},
        {"missing default table", withTable(999), &ErrTimedServiceTableNotFound},
        {"nothing initial",
         [](auto& in) {
             // No initial period at all is a valid template: 0 minutes and 0 fen are both inside
             // the limits.
             in.InitialMinutes = 0;
             in.InitialFee = 0;
         },
         nullptr},
        {"the limits themselves",
         [](auto& in) {
             // The upper limits are inclusive: 10080 minutes is 7 days and 1440 is one day, while
             // 10081, 1441 and a fee of 10000001 are refused above.
             in.InitialMinutes = 10080;
             in.InitialFee = 10'000'000;
             in.UnitMinutes = 1440;
             in.OvertimePrice = 10'000'000;
             in.BillingRule = model::TimedBillingRule("ceil");
         },
         nullptr},
        {"a live default table", withTable(AddTable("1号桌")), nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A fresh name for each case, 方案1, 方案2 and so on, keeps an accepted template from making a
        // later case fail as a taken name. The edit comes after, so the blank name case can still
        // overwrite it.
        auto in = Input("方案" + std::to_string(++n));
        c.edit(in);
        auto made = templates_->Create(in);
        if (!c.want) {
            EXPECT_TRUE(made) << c.what << ": " << made.error().Text();
            continue;
        }
        // Stops before error() is read from a result that holds a template.
        ASSERT_FALSE(made) << c.what;
        EXPECT_TRUE(made.error().Is(*c.want)) << c.what << ": " << made.error().Text();
    }
}

TEST_P(TimedServiceTemplateServiceTest, CreateTrimsRefusesATakenNameAndGoesLast) {
    auto in = Input("  台球 ");
    in.Remark = " 白天 ";
    const uint64_t a = Add(in);
    EXPECT_EQ(Get(a).Name, "台球");
    EXPECT_EQ(Get(a).Remark, "白天");
    // Places count from 0: the first template gets 0 and the next one 1.
    EXPECT_EQ(Get(a).Sort, 0);
    EXPECT_EQ(Get(Add(Input("棋牌"))).Sort, 1);

    // Clashes with the first template although that was sent with spaces around it, because the
    // trimmed form is what was stored.
    auto twice = templates_->Create(Input("台球"));
    ASSERT_FALSE(twice);
    EXPECT_TRUE(twice.error().Is(ErrTimedServiceTemplateNameTaken));

    ASSERT_TRUE(templates_->Delete(a));
    // The new template gets an id of its own; the deleted one is not brought back, as the second
    // delete below confirms.
    EXPECT_NE(Add(Input("台球")), a) << "a deleted template's name is free again";
    EXPECT_TRUE(templates_->Delete(a).error().Is(ErrTimedServiceTemplateNotFound));
}

TEST_P(TimedServiceTemplateServiceTest, ADefaultTableDeletedLaterIsReadButNotSavedAgain) {
    const uint64_t table = AddTable("3号桌");
    auto in = Input("包间");
    in.DefaultTableID = table;
    const uint64_t id = Add(in);
    // Deleted through the repository while a template still names the table; the 1 confirms a row
    // was affected before the reads below.
    ASSERT_EQ(tableRepo_->Delete(table).value(), 1);

    EXPECT_EQ(Get(id).DefaultTableID, table);
    EXPECT_EQ(templates_->List({}).value().List.size(), 1u);
    // The very request that was accepted before the delete is now refused: the default table is
    // looked up on every save, even when its id has not changed.
    auto saved = templates_->Update(id, in);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().Is(ErrTimedServiceTableNotFound));
}

TEST_P(TimedServiceTemplateServiceTest, UpdateChecksTheNameOnlyWhenItChangedAndWritesEveryField) {
    const uint64_t a = Add(Input("台球")), b = Add(Input("棋牌"));
    // Trimmed, this equals the stored name and counts as unchanged. EnsureNameFree takes only a
    // name, so it could not tell the template's own row from another's.
    auto in = Input(" 台球 ");
    in.BillingRule = model::TimedBillingRule("ceil");
    in.UnitMinutes = 15;
    ASSERT_TRUE(templates_->Update(a, in)) << "its own name needs no check";
    EXPECT_EQ(Get(a).BillingRule, "ceil");
    EXPECT_EQ(Get(a).UnitMinutes, 15);

    auto clash = templates_->Update(a, Input("棋牌"));
    ASSERT_FALSE(clash);
    EXPECT_TRUE(clash.error().Is(ErrTimedServiceTemplateNameTaken));
    EXPECT_EQ(Get(b).Name, "棋牌");
    // The name is free and the parameters are valid, so the missing template is the sole reason
    // for refusal.
    EXPECT_TRUE(templates_->Update(999, Input("别的")).error().Is(ErrTimedServiceTemplateNotFound));
}

TEST_P(TimedServiceTemplateServiceTest, ReorderUsesTheTemplatesOwnTexts) {
    const uint64_t a = Add(Input("A")), b = Add(Input("B")), c = Add(Input("C"));
    struct Case {
        std::vector<uint64_t> ids;
        // A reference is enough, as the errors are namespace-level constants that outlive the
        // cases.
        const Error& want;
    };
    const Case cases[] = {
        {{}, ErrReorderListEmpty},
        {{a, 0}, ErrTimedServiceTemplateIDRequired},
        {{b, b}, ErrTimedServiceTemplateIDRepeated},
        {{a, 999}, ErrTimedServiceTemplateNotFound},
    };
    for (const auto& cs : cases) {
        auto st = templates_->Reorder(cs.ids);
        ASSERT_FALSE(st);
        EXPECT_TRUE(st.error().Is(cs.want)) << st.error().Text();
    }
    // A partial list is accepted. Listed templates take their index, c 0 and a 1, while b keeps
    // the 1 it was created with and now ties with a.
    ASSERT_TRUE(templates_->Reorder({c, a}));
    EXPECT_EQ(Get(c).Sort, 0);
    EXPECT_EQ(Get(a).Sort, 1);
    EXPECT_EQ(Get(b).Sort, 1);
}

// Callers can pass the name check together before one of them has written, so the losers must get
// the same error as from a plain duplicate.
TEST_P(TimedServiceTemplateServiceTest, CreatesRacingForOneNameLeaveOneTemplateAndTheRestRefused) {
    const auto race = testing::RaceForOneName(
        6, [&] { return templates_->Create(Input("同名方案")); }, ErrTimedServiceTemplateNameTaken);
    // One made and five taken add up to the six attempts, so none ended in some other error.
    EXPECT_EQ(race.made, 1);
    EXPECT_EQ(race.taken, 5) << "a lost race reads as the name being taken";
}

// The TEST_P bodies above run only for the parameters supplied here.
TL_INSTANTIATE_FOR_ENGINES(TimedServiceTemplateServiceTest);

}  // namespace
}  // namespace tellam::service
