/*
 * Runs the business settings service against a temporary config and fake appliers, so a test can
 * check both what reached the file and what was applied. Tests put odd stored values in place with
 * Set, which skips the checks of a save, and then look at how the getters read them. After
 * FailWrites a save returns an error, which shows what is left unapplied or put back. Reading
 * through a service built on a reopened config shows that a value was written and not just held in
 * memory.
 */
#include "service/settings/settings_business.h"

#include <gtest/gtest.h>

#include "base/validation_error.h"
#include "testing/settings_fakes.h"
#include "testing/temp_config.h"

namespace tellam::service {
namespace {

class BusinessSettingsTest : public ::testing::Test {
protected:
    // The fakes are shared by the services built here, so their call records run on when a test
    // builds a second service over a reopened config.
    std::unique_ptr<BusinessSettingsService> On(std::shared_ptr<infra::config::Config> cfg) {
        return std::make_unique<BusinessSettingsService>(cfg, log, wechat, updater, reminder, layouts);
    }

    testing::TempConfig tc;
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log = std::make_shared<infra::logger::Logger>(sink);
    std::shared_ptr<testing::FakeWechat> wechat = std::make_shared<testing::FakeWechat>();
    std::shared_ptr<testing::FakeUpdater> updater = std::make_shared<testing::FakeUpdater>();
    std::shared_ptr<testing::FakeReminder> reminder = std::make_shared<testing::FakeReminder>();
    std::shared_ptr<testing::FakePosLayouts> layouts = std::make_shared<testing::FakePosLayouts>();
    // Must stay the last member: its initialiser uses tc.cfg, log and the fakes, and members are
    // initialised in declaration order.
    std::unique_ptr<BusinessSettingsService> svc = On(tc.cfg);
};

TEST_F(BusinessSettingsTest, EveryGroupSavedReadsBackFromTheFile) {
    // The pattern is sent with spaces around it and Supported as false; the read below expects the
    // pattern trimmed and Supported true, so neither comes back as sent.
    ASSERT_TRUE(svc->SaveWechat({true, model::WechatOpenTarget("recharge"), " ^会员(.*)$ ", "$1", false}));
    ASSERT_TRUE(svc->SaveUpdate({false}));
    // 720 and 1 are the two ends of the allowed window, and 365 below is the reminder's upper end,
    // so the limits themselves must be accepted.
    ASSERT_TRUE(svc->SaveAftersale({720, 1}));
    ASSERT_TRUE(svc->SaveReminder({true, 365}));
    // Trimming has to cover the full-width space U+3000 and the newline as well as plain spaces,
    // while {amount} inside the text stays untouched.
    ASSERT_TRUE(svc->SaveTemplate({"  结账{amount}  ", "\u3000计次\n", "充值"}));
    ASSERT_TRUE(svc->SavePos({true, true, model::PosLayout("standard"), {}, {}}));

    auto next = On(tc.Reopened());
    EXPECT_EQ(next->GetWechat(), (WechatSettings{true, model::WechatOpenTarget("recharge"), "^会员(.*)$", "$1", true}));
    EXPECT_EQ(next->GetUpdate(), UpdateSettings{false});
    EXPECT_EQ(next->GetAftersale(), (AftersaleSettings{720, 1}));
    EXPECT_EQ(next->GetReminder(), (ReminderSettings{true, 365}));
    EXPECT_EQ(next->GetTemplate(), (TemplateSettings{"结账{amount}", "计次", "充值"}));
    // The last two fields were sent empty and come back filled in, with standard as the one layout
    // on offer.
    EXPECT_EQ(next->GetPos(), (PosSettings{true, true, model::PosLayout("standard"), model::PosLayout("standard"),
                                               {model::PosLayout("standard")}}));

    // One call for each save, carrying the saved switch; the reads through the second service add
    // none.
    EXPECT_EQ(wechat->calls, std::vector<bool>{true});
    EXPECT_EQ(updater->calls, std::vector<bool>{false});
    EXPECT_EQ(reminder->wakes, 1);
}

TEST_F(BusinessSettingsTest, FailedWriteAppliesNothing) {
    tc.FailWrites();
    EXPECT_FALSE(svc->SaveWechat({true, model::WechatOpenTarget("pos"), "", "", false}));
    EXPECT_FALSE(svc->SaveUpdate({false}));
    EXPECT_FALSE(svc->SaveReminder({true, 3}));
    EXPECT_TRUE(wechat->calls.empty());
    EXPECT_TRUE(updater->calls.empty());
    EXPECT_EQ(reminder->wakes, 0);
}

TEST_F(BusinessSettingsTest, FailedAftersaleWritePutsTheEarlierWindowsBack) {
    tc.cfg->Set("aftersale.cancelWindowHours", int64_t{0});  // out of range: comes back as its default
    tc.cfg->Set("aftersale.refundWindowHours", int64_t{72});
    tc.FailWrites();
    EXPECT_FALSE(svc->SaveAftersale({5, 6}));
    // The windows are put back as they read, not as they were stored: the 0 returns as 24, while
    // 72 is in range and returns unchanged.
    EXPECT_EQ(tc.cfg->GetInt("aftersale.cancelWindowHours"), 24);
    EXPECT_EQ(tc.cfg->GetInt("aftersale.refundWindowHours"), 72);
}

TEST_F(BusinessSettingsTest, StoredValuesOutOfRangeReadAsTheirDefaultsOrLimits) {
    tc.cfg->Set("aftersale.refundWindowHours", int64_t{0});
    // Days above the range are cut to the limit, so 400 reads as 365, whereas the refund window of
    // 0 above is replaced by its default, 48.
    tc.cfg->Set("reminder.timesCard.advanceDays", int64_t{400});
    tc.cfg->Set("wechat.openTarget", std::string("  memberDetail "));
    EXPECT_EQ(svc->GetAftersale(), (AftersaleSettings{24, 48}));
    EXPECT_EQ(svc->GetReminder().AdvanceDays, 365);
    EXPECT_EQ(svc->GetWechat().OpenTarget, "memberDetail");
    tc.cfg->Set("wechat.openTarget", std::string("desk"));
    EXPECT_EQ(svc->GetWechat().OpenTarget, "pos");
}

TEST_F(BusinessSettingsTest, NamePatternIsCheckedOnlyWhenNotBlank) {
    // A pattern of blanks and a tab is stored as an empty string and passes without being
    // compiled.
    ASSERT_TRUE(svc->SaveWechat({false, model::WechatOpenTarget("pos"), " \t ", "", false}));
    EXPECT_EQ(tc.Reopened()->GetString("wechat.nameMatchRegex"), "");

    // Taken after the first save, so an equal text at the end shows that the refused save wrote
    // nothing.
    const std::string before = tc.FileText();
    auto st = svc->SaveWechat({true, model::WechatOpenTarget("pos"), "会员([a-z", "", false});
    ASSERT_FALSE(st);
    const auto* v = st.error().As<base::ValidationError>();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->Errors.size(), 1u);
    EXPECT_EQ(v->Errors[0].Field, "nameMatchRegex");
    EXPECT_TRUE(v->Errors[0].Message.starts_with("正则表达式无效：")) << v->Errors[0].Message;
    EXPECT_GT(v->Errors[0].Message.size(), std::string("正则表达式无效：").size());
    EXPECT_EQ(tc.FileText(), before);
    EXPECT_EQ(wechat->calls, std::vector<bool>{false}) << "only the first save applied";
}

TEST_F(BusinessSettingsTest, TurningTheReminderOffWakesNothing) {
    // The days are stored although the reminder is off, so 10 is still there when it is turned on
    // again.
    ASSERT_TRUE(svc->SaveReminder({false, 10}));
    EXPECT_EQ(reminder->wakes, 0);
    EXPECT_EQ(svc->GetReminder(), (ReminderSettings{false, 10}));
}

TEST_F(BusinessSettingsTest, EmptyLayoutKeepsTheStoredOne) {
    // The fake does not offer classic here, yet the save passes because an empty layout makes no
    // new choice.
    tc.cfg->Set("pos.layout", std::string("classic"));
    ASSERT_TRUE(svc->SavePos({false, true, model::PosLayout(""), {}, {}}));
    EXPECT_EQ(tc.Reopened()->GetString("pos.layout"), "classic");
}

TEST_F(BusinessSettingsTest, ClassicNeedsToBeAvailableOrAlreadyChosen) {
    auto st = svc->SavePos({false, false, model::PosLayout("classic"), {}, {}});
    ASSERT_FALSE(st);
    const auto* v = st.error().As<base::ValidationError>();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Errors, (std::vector<base::FieldError>{{"layout", "经典版收银台仅在未启用员工管理模块时可用"}}));

    // The capital letter and the trailing space do not matter: the stored text still counts as
    // classic.
    tc.cfg->Set("pos.layout", std::string("Classic "));
    EXPECT_TRUE(svc->SavePos({false, false, model::PosLayout("classic"), {}, {}})) << "already chosen";

    // Storing standard first rules out "already chosen" as the reason the next save passes, which
    // leaves availability.
    tc.cfg->Set("pos.layout", std::string("standard"));
    layouts->classicAvailable = true;
    EXPECT_TRUE(svc->SavePos({false, false, model::PosLayout("classic"), {}, {}}));
    EXPECT_EQ(svc->GetPos().EffectiveLayout, "classic");
}

TEST_F(BusinessSettingsTest, UnrecognisedStoredLayoutReadsAsStandardWithAWarning) {
    tc.cfg->Set("pos.layout", std::string("fancy"));
    auto pos = svc->GetPos();
    EXPECT_EQ(pos.Layout, "standard");
    EXPECT_EQ(pos.EffectiveLayout, "standard");
    auto records = sink->Records();
    // The stored text decides both layout fields, yet one read must log just one warning.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["msg"], "收银台页面配置值不可识别，已按标准版处理");
    EXPECT_EQ(records[0]["raw"], "fancy");
}

}  // namespace
}  // namespace tellam::service
