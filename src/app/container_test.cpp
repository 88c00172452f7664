/*
 * Builds whole containers over a headless shell and a temporary data folder, and compares what
 * they did with the expected trace and with the data they leave behind. Some tests build the
 * container on their own thread and ask it for components; those that need the program running use
 * RunningContainer, which builds, runs and stops it on a second thread. Several tests start the
 * program two or three times over one data folder, since what they check is what a later start
 * makes of the rows left by an earlier one. In those, each container has to be stopped and gone
 * before the next is made.
 */
#include "app/container.h"
#include "app/wire_catalogue.h"
#include "app/wire_core.h"
#include "app/wire_notification.h"
#include "app/wire_print.h"
#include "app/wire_reminder.h"
#include "app/wire_stored_value.h"
#include "app/wire_updater.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "controller/binding.h"
#include "controller/page_services.h"
#include "infra/reminder/reminder_manager.h"
#include "infra/updater/manager.h"
#include "model/consume_item.h"
#include "model/dates.h"
#include "model/notification.h"
#include "model/recharge_pack.h"
#include "platform/shell/headless/headless_backend.h"
#include "platform/shell/testdata/test_support.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/recharge/recharge_pack_repository.h"
#include "service/catalogue/consume_item_service.h"
#include "service/notification/notification_service.h"
#include "service/recharge/recharge_pack_service.h"
#include "tellam/seed_config.h"
#include "testing/member_rows.h"
#include "testing/temp_dir.h"
#include "testing/times_card_rows.h"

namespace tellam::app {
namespace {

namespace shell = platform::shell;
using shell::testing::WaitFor;

// Everything a build of this program does, in order: constructions ("build"),
// parts this build lacks at the place they would be made ("absent"), the
// start-up calls and the registration of stop steps.
const std::vector<std::string> kBuildOrder = {
    "call 0 PrepareLoginWindow",
    "call 1 speech.Bind",
    "build config",
    "build logger",
    "build speech.New",
    "register stop voice speaker",
    "call 2 mobileweb.Apply",
    // The sessions first: their exit write comes after the server's drain.
    "register stop phone sessions",
    "build mobile.NewSessionStore",
    "register stop phone web server",
    "build mobileweb.New",
    "call 3 mobile.BindRoutes",
    "build database",
    "build AdminRepository",
    "build AdminService",
    "build TradeRepository",
    "build BillRepository",
    "build MemberRepository",
    "build NewDashboardService",
    "build StoreRepository",
    "build StoreService",
    "build MemberLevelRepository",
    "build MemberService",
    "build pointrule.RechargeAtParStrategy",
    "build pointrule.Registry",
    "build RechargeRepository",
    "build RechargePackRepository",
    "build EmployeeRepository",
    "build GiftGrantRepository",
    "build ConsumeItemRepository",
    "build GiftGrantService",
    "build NewRechargeService",
    "build NewRechargePackService",
    "build ConsumeItemService",
    "build TimedServiceRepository",
    "build TimedServiceSource",
    "build BillService",
    "build validator",
    "build mobile.NewTicketStore",
    "call 4 BindConnector",
    "register stop connector server",
    "build connector.New",
    "build session",
    "build windowsize",
    "build ui.NewApp",
    "build Admin",
    "build Store",
    "build MemberLevelService",
    "build MemberLevel",
    // The member windows open through the pool; the detail window counts
    // the member's records of every kind.
    "build TradeService",
    "build WithdrawalRepository",
    "build WithdrawalService",
    "build PointRepository",
    "build PointsService",
    "build windowpool",
    "build Member",
    "build RechargePack",
    // Recharges with their follow-ups: the message, the receipt, the voice;
    // the first two read count cards through their service.
    "build TimesCardRepository",
    "build TimesCardTemplateRepository",
    "build TimesCardService",
    "build CheckoutMessage",
    "build spooler.CupsSpooler",
    "build ReceiptPrinter",
    "build SpeechAnnouncer",
    "build Recharge",
    "build Gift",
    "build Points",
    "build Withdrawal",
    "build ConsumeItem",
    "build ConsumeItemPicker",
    "build MemberPicker", "build EmployeePicker",
    // The bills' follow-up of their own: the WeChat notice.
    "build NewWechatNameMapper",
    "build wxchat",
    "build wxchat clipboard",
    "build NewWechatNotifier",
    "build Bill",
    "build TimesCard",
    "build TimesCardTemplateService", "build TimesCardTemplate",
    "build TimedServiceTemplateRepository", "build TimedServiceService", "build TimedService",
    "build TimedServiceTableRepository", "build TimedServiceTableService", "build TimedServiceTable",
    "build TimedServiceTemplateService", "build TimedServiceTemplate",
    "build TradeCommissionRepository",
    "build CommissionPresetRepository",
    "build TradeCommissionService",
    "build Trade",
    "build Dashboard",
    "build NewBalanceStatsService", "build BalanceStats",
    "build NewCashStatsService", "build CashStats",
    "build updater.NewManager", "build Updater", "build AboutService", "build About",
    "build NewWechatAutoPosRunner",
    "build reminder.New",
    "build Settings",
    "build Contact", "build SpeechSettingsService", "build Speech",
    "build PrintSettingsService", "build Print",
    "build backup.New",
    "build autobackup.New",
    "build DatabaseService",
    "build Database",
    "build Window",
    "build NotificationRepository",
    "build NotificationService",
    "build NotificationActionRegistry",
    "build Notification",
    "build ConnectorSettingsService", "build Connector", "build MobileAccess",
    "build EmployeeLevelRepository",
    "build EmployeeLevelService",
    "build EmployeeLevel",
    "build EmployeeService",
    "build Employee",
    "build CommissionStatsRepository",
    "build NewCommissionStatsService",
    "build CommissionStats",
    "build CommissionPresetService",
    "build CommissionPreset",
    "build distribution",
    "build DistributionService",
    "build Distribution",
    "build wechatclient.NewLauncher",
    "build WechatApp",
    "build ui.App",
    "build NewBusinessSummaryService",
    "build NewConnectorReader",
    "build NewConnectorActions",
    "call 5 RegisterNotificationActionProviders",
    "build UpdaterNotificationActionProvider",
    "build TimesCardNotificationActionProvider",
    "build MemberNotificationActionProvider",
    "call 6 RegisterBillRowContextMenu",
    "call 7 RegisterMemberRowContextMenu",
    "call 8 RegisterRechargeRowContextMenu",
    "call 9 RegisterTimesCardRowContextMenu",
    "call 10 BindWechatAutoPos",
    "build wechat auto-open",
    "call 11 distribution.Bind",
    "call 12 SetUpdateNotifier",
    "build NewUpdateNotificationProducer",
    "call 13 SetPreInstallBackup",
    "call 14 BindUpdater",
    "register stop updater tasks",
    "call 15 database.Migrate",
    "call 16 ConsumeItemService.BackfillPinyin",
    "call 17 RechargePackService.BackfillPinyin",
    "call 18 RecoverAll",
    "call 19 reminder.Register",
    "build NewTimesCardExpiringScanner",
    "call 20 reminder.Bind",
    "register stop reminder task",
    "call 21 autobackup.Bind",
    "register stop auto-backup task",
    "call 22 ReconcileAutostart",
    "call 23 CreateWindow",
    "call 24 BuildSystemTray",
    "call 25 WatchPopupWindows",
    "call 26 InitGlobalShortcuts",
    "call 27 BindWindowPool",
    "after build phone API",
};

// At exit, the reverse of their registration.
const std::vector<std::string> kStopOrder = {
    "stop auto-backup task",
    "stop reminder task",
    "stop updater tasks",
    "stop connector server",
    "stop phone web server",
    "stop phone sessions",
    "stop voice speaker",
    "stop database",
};

// Without a seed the container draws one from the random device, so the hand-over order of the
// bound services differs between runs; a test that needs a repeatable order passes its own. The
// backend is given as a factory, so each container made from such options gets a backend of its
// own.
Options HeadlessOptions(const std::filesystem::path& runtime, std::optional<std::uint32_t> seed = std::nullopt) {
    Options o;
    o.backend = []() -> Result<std::unique_ptr<shell::Backend>> {
        return std::unique_ptr<shell::Backend>(std::make_unique<shell::headless::HeadlessBackend>());
    };
    o.shuffleSeed = seed;
    o.instanceDir = runtime;
    o.handleSignals = false;
    return o;
}

// GoogleTest makes a new fixture object for each test, so no test sees another's data. Containers
// made within one test do share both folders, which is what lets a second start find the rows of
// the first. The folders are members, so they outlive every container that a test body declares.
class ContainerTest : public ::testing::Test {
protected:
    testing::ScopedDataDir data_;
    testing::TempDir runtime_;
};

TEST_F(ContainerTest, BuildsEachComponentOnFirstNeedAndRunsTheCallsInOrder) {
    Container c(HeadlessOptions(runtime_.path(), 1));
    ASSERT_TRUE(c.Build());
    // The whole list is compared, so a component built earlier, later, twice or not at all fails
    // here. After a deliberate change to the wiring, kBuildOrder has to be changed with it, at the
    // place where the component is first needed.
    EXPECT_EQ(c.TraceEntries(), kBuildOrder);
    c.Stop();
    c.Stop();  // once only
    // The stop entries are expected once although Stop was called twice: the second call returns
    // at its flag before it reaches the stop list or the database.
    std::vector<std::string> all = kBuildOrder;
    all.insert(all.end(), kStopOrder.begin(), kStopOrder.end());
    EXPECT_EQ(c.TraceEntries(), all);
}

TEST_F(ContainerTest, DocumentPrintingIsMadeOnlyWhenAsked) {
    Container c(HeadlessOptions(runtime_.path(), 1));
    ASSERT_TRUE(c.Build());
    auto svc = c.Area<PrintArea>().PrintService();
    ASSERT_TRUE(svc) << svc.error().Text();
    // The build already made the print settings and the Print page service, yet not these four.
    // They must come after the last entry of kBuildOrder, which shows that asking for the service
    // is what made them, in the order of their needs.
    std::vector<std::string> want = kBuildOrder;
    for (const char* e : {"build printstore.New", "build newDocProcessor", "build newPrintExecutor", "build printkit.New"}) {
        want.push_back(e);
    }
    EXPECT_EQ(c.TraceEntries(), want);
    EXPECT_TRUE(std::filesystem::is_directory(data_.data_dir() / "print-jobs"));
    c.Stop();
}

TEST_F(ContainerTest, TheBoundServicesReachTheShellInAnyOrderWithTheSameBuild) {
    std::set<std::vector<std::string>> orders;
    // All eight rounds use the same data folder, one after the other; each container is stopped
    // and destroyed at the end of its round, before the next opens the folder. The trace must be
    // equal in every round because the services are built in table order and shuffled only
    // afterwards.
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        Container c(HeadlessOptions(runtime_.path(), seed));
        ASSERT_TRUE(c.Build());
        EXPECT_EQ(c.TraceEntries(), kBuildOrder) << "seed " << seed;
        EXPECT_THAT(c.HandedOver(), ::testing::UnorderedElementsAre("Admin", "Store", "MemberLevel", "ConsumeItem",
                                                                    "ConsumeItemPicker", "MemberPicker", "Settings", "Window",
                                                                    "Notification", "Distribution", "Points", "Print", "WechatApp",
                                                                    "Gift", "Speech", "Database", "EmployeePicker", "EmployeeLevel", "Employee",
                                                                    "TimedService", "TimedServiceTable", "TimedServiceTemplate", "Bill", "Member",
                                                                    "RechargePack", "Trade", "Withdrawal", "CommissionPreset",
                                                                    "TimesCardTemplate", "Recharge", "TimesCard", "Dashboard",
                                                                    "BalanceStats", "CashStats", "CommissionStats", "Updater",
                                                                    "About", "Contact", "MobileAccess", "Connector"));
        orders.insert(c.HandedOver());
        // Every handed-over service answers, whatever the order.
        auto bootstrap = c.App()->Shell().Call("Admin", "GetLoginBootstrap", nlohmann::json::array());
        // The shell answers calls after Build alone; nothing here calls Run. The first launch is
        // still reported in the eighth round, though the folder then holds the data of seven
        // earlier starts, as no round logs in.
        ASSERT_TRUE(bootstrap) << bootstrap.error().message;
        EXPECT_TRUE((*bootstrap)["firstLaunch"].get<bool>());
        // Reached, and refused for want of a login.
        auto store = c.App()->Shell().Call("Store", "GetStore", nlohmann::json::array());
        ASSERT_FALSE(store);
        EXPECT_EQ(store.error().kind, "RuntimeError");
        c.Stop();
    }
    // Eight seeds give at most eight orders. Asking for three shows that the seed matters without
    // tying the test to one standard library's shuffle, whose exact result for a seed the standard
    // leaves open.
    EXPECT_GE(orders.size(), 3u);
}

// The pages' typed client is written from controller::PageServices(), which
// binds every service to no controller: it must name exactly the methods the
// program binds, each with its types.
TEST_F(ContainerTest, ThePagesClientNamesEveryMethodTheProgramBinds) {
    using Methods = std::map<std::string, std::vector<std::pair<std::string, std::size_t>>>;
    // The map sorts by service name, so the shuffled order of the services has no effect on the
    // comparison. The methods of one service stay in a vector, so their order counts too: two
    // lists with the same methods bound in a different order are unequal.
    auto methodsOf = [](const std::vector<platform::shell::BoundService>& services) {
        Methods out;
        for (const auto& s : services) {
            for (const auto& m : s.Methods()) {
                out[s.Name()].emplace_back(m.name, m.arity);
                // The pointer form of any_cast gives null for another type or an empty value where
                // the reference form would throw, so each method without types is reported by name
                // and the loop goes on.
                EXPECT_NE(std::any_cast<controller::MethodTypes>(&m.types), nullptr) << s.Name() << "." << m.name;
            }
        }
        return out;
    };
    Container c(HeadlessOptions(runtime_.path(), 1));
    ASSERT_TRUE(c.Build());
    // Build has already handed one set of services to the shell; this asks for a second set from
    // the same components. Its order does not matter here, since methodsOf sorts by service.
    auto bound = c.Services();
    ASSERT_TRUE(bound) << bound.error().Text();
    EXPECT_EQ(methodsOf(controller::PageServices()), methodsOf(*bound));
    c.Stop();
}

// The container built and run on a thread of its own, as the program runs it.
class RunningContainer {
public:
    // Returns once the build has succeeded or failed, so a test never sees a half-built container.
    // The thread may hold the promise by reference because this constructor waits for it. The
    // container itself lives on the thread's stack: it is made, run, stopped and destroyed there,
    // and the test reaches it only through the shared pointers.
    explicit RunningContainer(Options opts) {
        std::promise<void> built;
        ui_ = std::thread([this, &built, opts = std::move(opts)]() mutable {
            Container c(std::move(opts));
            // A failed build must release the waiting constructor as well, or it would wait
            // forever. The three pointers then stay null, which is why the tests assert app()
            // before they make a call.
            if (!c.Build()) {
                built.set_value();
                return;
            }
            // These are set before the promise, and the constructor returns after it, so the test
            // thread can read them without a lock. The trace has no such signal: it is copied
            // after Stop and may be read only once the thread is joined.
            app_ = c.App();
            notifications_ = c.Area<NotificationArea>().Service().value();
            reminder_ = c.Area<ReminderArea>().Manager().value();
            built.set_value();
            // Run holds this thread until the shell is told to quit. The stop steps follow on the
            // same thread, and the trace is taken after them so that it includes their entries.
            EXPECT_TRUE(app_->Run());
            c.Stop();
            trace_ = c.TraceEntries();
        });
        built.get_future().get();
    }
    // Also covers a test that leaves early through a failed ASSERT: destroying a std::thread that
    // is still joinable would end the whole test program.
    ~RunningContainer() { Quit(); }

    // Null when the build failed.
    const std::shared_ptr<host::DesktopApp>& app() const { return app_; }
    const std::shared_ptr<service::NotificationService>& notifications() const { return notifications_; }
    const std::shared_ptr<infra::reminder::Manager>& reminder() const { return reminder_; }
    nlohmann::json Call(std::string_view service, std::string_view method, nlohmann::json args = nlohmann::json::array()) {
        auto r = app_->Shell().Call(service, method, std::move(args));
        // A refused call marks the test as failed and gives a JSON null, so the test goes on to
        // its next check instead of ending here. Calls that are meant to fail have to go through
        // the shell directly.
        if (!r) {
            ADD_FAILURE() << service << "." << method << ": " << r.error().message;
            return nullptr;
        }
        return *r;
    }
    // Ends the run; everything the container did.
    const std::vector<std::string>& Quit() {
        // After the first call the thread is no longer joinable, so the destructor's call
        // following an explicit Quit does nothing and the trace stays as it was. With no app the
        // build has failed and the thread ends by itself, so there is only the join.
        if (ui_.joinable()) {
            if (app_) app_->Shell().Quit();
            ui_.join();
        }
        return trace_;
    }

private:
    // Declared first but started in the constructor's body, when the members below already exist.
    // Starting it in the initializer list would let the thread write to members not yet
    // constructed.
    std::thread ui_;
    std::shared_ptr<host::DesktopApp> app_;
    std::shared_ptr<service::NotificationService> notifications_;
    std::shared_ptr<infra::reminder::Manager> reminder_;
    std::vector<std::string> trace_;
};

TEST_F(ContainerTest, AFreshStartEncryptsTheDataFileSeedsItAndOpensTheLoginWindow) {
    RunningContainer run(HeadlessOptions(runtime_.path()));
    auto app = run.app();
    ASSERT_TRUE(app);
    EXPECT_TRUE(WaitFor([&] { return app->Window("login").has_value(); }));
    EXPECT_FALSE(app->Window("main")->IsVisible());

    std::ifstream db(data_.data_dir() / "data.db", std::ios::binary);
    // An unencrypted SQLite file begins with these 16 bytes, the last of them a zero. The length
    // is passed explicitly because a string made from the literal alone would stop at the zero and
    // hold 15 characters, which could never equal the 16 read here.
    std::string head(16, '\0');
    db.read(head.data(), 16);
    EXPECT_NE(head, std::string("SQLite format 3\0", 16));

    // Account 1 is seeded and logs in with the build's initial password.
    auto login = run.Call("Admin", "Login",
                          nlohmann::json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    EXPECT_EQ(login["id"], 1);
    EXPECT_TRUE(WaitFor([&] { return app->Flags().mainWanted.load(); }));

    // Nothing builds the document printing components.
    EXPECT_FALSE(std::filesystem::exists(data_.data_dir() / "print-jobs"));
    auto trace = run.Quit();
    // Guards the subtraction below: stepping back by the eight stop entries from the end of a
    // shorter trace would leave the vector. Only the tail is compared, as the build part has its
    // own test.
    ASSERT_GE(trace.size(), kStopOrder.size());
    EXPECT_EQ(std::vector<std::string>(trace.end() - kStopOrder.size(), trace.end()), kStopOrder);
}

// Producers publish through the service; the pages see one message per key,
// with its buttons in the providers' order, and every read changes the count.
TEST_F(ContainerTest, AMessagePublishedTwiceWithOneKeyExistsOnceAndReadingItIsAnnounced) {
    RunningContainer run(HeadlessOptions(runtime_.path()));
    ASSERT_TRUE(run.app());
    std::atomic<int> changed{0};
    run.app()->Shell().On("notification-changed", [&](const shell::Event& e) {
        // Only an event whose data is exactly JSON true is counted. The counter is atomic because
        // the handler may run on another thread than the one that reads it.
        if (e.data == true) ++changed;
    });
    run.Call("Admin", "Login",
             nlohmann::json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));

    model::Notification n;
    n.Type = model::NotificationType(model::NotificationType::kTimesCardExpiring);
    n.Title = "计次卡即将到期";
    n.TargetType = model::NotificationTargetType(model::NotificationTargetType::kTimesCard);
    n.TargetID = 9;
    n.MemberID = 4;
    n.DedupKey = "times_card_expiring:9:2025-01-01";
    // The result has two layers: the outer one says whether the store could be asked, the inner
    // one whether a row was added. A key that already exists is therefore no error; the second
    // call succeeds and holds false.
    auto first = run.notifications()->CreateIfAbsent(n);
    ASSERT_TRUE(first) << first.error().Text();
    EXPECT_TRUE(*first);
    // Only the title changes and the key stays, so the title in the list below tells which of the
    // two messages was kept: the first.
    n.Title = "又一次";
    auto second = run.notifications()->CreateIfAbsent(n);
    ASSERT_TRUE(second) << second.error().Text();
    EXPECT_FALSE(*second);

    auto list = run.Call("Notification", "List", nlohmann::json::array({nlohmann::json::object()}));
    ASSERT_EQ(list["total"], 1);
    const auto& message = list["list"][0];
    EXPECT_EQ(message["title"], "计次卡即将到期");
    // Arrays compare in order, so the card's button must come before the member's, as their
    // providers are built in call 5. The ids are traced from the message: TargetID 9 goes to the
    // card's button and MemberID 4 to the member's.
    EXPECT_EQ(message["actions"], (nlohmann::json{{{"key", "open_times_card"}, {"label", "查看计次卡"}, {"targetId", 9}},
                                                   {{"key", "open_member"}, {"label", "查看会员"}, {"targetId", 4}}}));
    EXPECT_EQ(run.Call("Notification", "UnreadCount"), 1);

    run.Call("Notification", "MarkRead", nlohmann::json::array({message["id"]}));
    EXPECT_EQ(run.Call("Notification", "UnreadCount"), 0);
    EXPECT_TRUE(WaitFor([&] { return changed.load() == 1; }));
}

// A count card that expires tomorrow with uses left is reminded by the first
// start that sees it, and only once; its buttons lead to the card and to the
// member.
TEST_F(ContainerTest, AStartRemindsOfACardExpiringTomorrowOnce) {
    const auto today = model::Today(base::SystemClock());
    uint64_t memberID = 0;
    uint64_t cardID = 0;
    {
        Container c(HeadlessOptions(runtime_.path()));
        ASSERT_TRUE(c.Build());
        // The start's own pass finds nothing; the card comes after it.
        auto reminder = c.Area<ReminderArea>().Manager().value();
        // Waits until the first pass is over before the card is stored. A pass still running could
        // see the card, and the reminder would then come from this start instead of the next.
        ASSERT_TRUE(WaitFor([&] { return reminder->Passes() == 1 && reminder->Idle(); }));
        auto db = c.Area<CoreArea>().Database().value();
        memberID = testing::InsertMember(*db, "13800000001", 0, "张三");
        // The card runs from yesterday through tomorrow: if today is 10 March, it is valid from 9
        // to 11 March, so it is in force now and has one day left.
        cardID = testing::InsertTimesCard(*db, testing::TimesCardRow{}
                                                   .Of(memberID)
                                                   .From(model::AddCalendarDays(today, -1).value())
                                                   .Through(model::AddCalendarDays(today, 1).value()));
        c.Stop();
    }
    // Put together here from the kind, the card and its last day, in the same shape as the key in
    // the test above: card 7 with its last day on 2025-01-02 gives
    // "times_card_expiring:7:2025-01-02". The scanner's own key must match it exactly.
    const std::string key =
        "times_card_expiring:" + std::to_string(cardID) + ":" + model::FormatDate(model::AddCalendarDays(today, 1).value());
    {
        RunningContainer run(HeadlessOptions(runtime_.path()));
        ASSERT_TRUE(run.app());
        ASSERT_TRUE(WaitFor([&] { return run.reminder()->Passes() == 1 && run.reminder()->Idle(); }));
        run.Call("Admin", "Login",
                 nlohmann::json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
        auto list = run.Call("Notification", "List", nlohmann::json::array({nlohmann::json::object()}));
        ASSERT_EQ(list["total"], 1);
        const auto& message = list["list"][0];
        EXPECT_EQ(message["title"], "计次卡即将到期");
        EXPECT_EQ(run.notifications()->Get(message["id"]).value().DedupKey, key);
        EXPECT_EQ(message["actions"],
                  (nlohmann::json{{{"key", "open_times_card"}, {"label", "查看计次卡"}, {"targetId", cardID}},
                                  {{"key", "open_member"}, {"label", "查看会员"}, {"targetId", memberID}}}));
        run.Call("Member", "OpenDetailWindow", nlohmann::json::array({memberID}));
        // Polled, as the window may be listed only some time after the call returns. The title
        // carries the name stored with the member, so a match shows that the window belongs to the
        // right one.
        EXPECT_TRUE(WaitFor([&] {
            auto open = run.Call("Window", "ListOpenWindows");
            for (const auto& w : open)
                if (w["title"] == "会员详情 · 张三") return true;
            return false;
        }));
    }
    RunningContainer again(HeadlessOptions(runtime_.path()));
    ASSERT_TRUE(again.app());
    // The wait gives the count below its meaning: before the pass has run, the total would be 1
    // whether or not the scan adds a second message.
    ASSERT_TRUE(WaitFor([&] { return again.reminder()->Passes() == 1 && again.reminder()->Idle(); }));
    auto all = again.notifications()->List({1, 10, std::nullopt, ""});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->Total, 1) << "a restart adds none";
}

}  // namespace
}  // namespace tellam::app

namespace tellam::app {
namespace {

// The updater's schedule is waiting for its first check when the program
// ends: once the stop steps ran, no task of the updater is left to reach the
// host and the database.
TEST_F(ContainerTest, TheStopStepsEndTheUpdaterTasks) {
    // Held outside the block so that the manager outlives its container and can be asked again
    // after the areas are gone.
    std::shared_ptr<infra::updater::Manager> manager;
    {
        Container c(HeadlessOptions(runtime_.path(), 1));
        ASSERT_TRUE(c.Build());
        manager = c.Area<UpdaterArea>().Manager().value();
        // A target is there while the schedule waits for its time. Without this wait Stop might
        // come before the task had begun, and an empty target afterwards would prove nothing.
        ASSERT_TRUE(WaitFor([&] { return manager->ScheduleTarget().has_value(); })) << "the schedule never waited";
        c.Stop();
        EXPECT_FALSE(manager->ScheduleTarget());
    }
    EXPECT_FALSE(manager->ScheduleTarget());
    EXPECT_FALSE(manager->Download()) << "nothing starts a task again";
}

TEST(StopList, RunsOnceLastRegisteredFirstAndAThrowingStepStopsNoOther) {
    testing::ScopedDataDir data;  // the crash log's records stay in a temporary folder
    StopList stops;
    std::vector<std::string> ran;
    stops.Register("first", [&] { ran.push_back("first"); });
    stops.Register("broken", [] { throw std::runtime_error("坏了"); });
    stops.Register("last", [&] { ran.push_back("last"); });
    // The returned names include the step that threw, since it was run; the list filled by the
    // steps themselves has just the two that finished. The second RunAll returns nothing because
    // the first used the steps up.
    EXPECT_EQ(stops.RunAll(infra::logger::NewDiscard()), (std::vector<std::string>{"last", "broken", "first"}));
    EXPECT_EQ(ran, (std::vector<std::string>{"last", "first"}));
    EXPECT_TRUE(stops.RunAll(infra::logger::NewDiscard()).empty());
}

// Items and packs stored before the pinyin keys existed get them at the next
// start, and the start says how many of each it filled.
TEST_F(ContainerTest, NamesWithoutPinyinKeysAreFilledAtTheNextStart) {
    {
        Container c(HeadlessOptions(runtime_.path()));
        ASSERT_TRUE(c.Build());
        // The rows go in through the repositories and after this start's backfill calls have run,
        // so they are stored without their keys and are left for the next start to fill.
        auto repo = c.Area<CatalogueArea>().Repository().value();
        for (const char* name : {"洗剪吹", "烫发"}) {
            model::ConsumeItem item;
            item.Name = name;
            item.NormalPrice = item.MemberPrice = 1000;
            ASSERT_TRUE(repo->Create(item));
        }
        model::RechargePack pack;
        pack.Name = "充100送10";
        pack.RechargeAmt = 10000;
        ASSERT_TRUE(c.Area<StoredValueArea>().RechargePackRepository().value()->Create(pack));
        c.Stop();
    }
    Container c(HeadlessOptions(runtime_.path()));
    ASSERT_TRUE(c.Build());
    // The list is copied into a variable of its own, so it stays valid after the temporary results
    // of this chain are gone.
    auto items = c.Area<CatalogueArea>().Service().value()->List({}).value().List;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].NamePinyin, "xijianchui");
    EXPECT_EQ(items[1].NameInitial, "tf");
    auto packs = c.Area<StoredValueArea>().RechargePackService().value()->List({}).value().List;
    ASSERT_EQ(packs.size(), 1u);
    // Digits are kept in place and only the characters are spelled out: 充100送10 becomes chong,
    // 100, song, 10.
    EXPECT_EQ(packs[0].NamePinyin, "chong100song10");
    c.Stop();

    std::ifstream log(data_.data_dir() / "logs" / "app.log");
    std::map<std::string, std::vector<nlohmann::json>> filled;
    for (std::string line; std::getline(log, line);) {
        // With exceptions off, a line that is not JSON gives a discarded value, which is no object
        // and is skipped. On an object without "msg", the lookup adds a null, which is no string,
        // so such a record is skipped as well.
        auto rec = nlohmann::json::parse(line, nullptr, false);
        if (!rec.is_object() || !rec["msg"].is_string()) continue;
        const std::string msg = rec["msg"];
        if (msg == "消费项目拼音列回填完成" || msg == "充值套餐拼音列回填完成") filled[msg].push_back(rec);
    }
    // Both starts write to this one log. A single record therefore means that the first start,
    // with no rows to fill, wrote none; the counts of 2 and 1 are the two items and the one pack
    // stored above.
    ASSERT_EQ(filled["消费项目拼音列回填完成"].size(), 1u) << "the first start had nothing to fill";
    EXPECT_EQ(filled["消费项目拼音列回填完成"][0]["count"], 2);
    ASSERT_EQ(filled["充值套餐拼音列回填完成"].size(), 1u);
    EXPECT_EQ(filled["充值套餐拼音列回填完成"][0]["count"], 1);
}

}  // namespace
}  // namespace tellam::app
