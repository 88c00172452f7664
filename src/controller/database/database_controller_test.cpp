#include "controller/database/database_controller.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "infra/autobackup/backup_copier.h"
#include "infra/config/keys.h"
#include "infra/sqlite/data_file.h"
#include "infra/sqlite/encryption.h"
#include "infra/sqlite/sqlite.h"
#include "model/member_search.h"
#include "model/migrate.h"
#include "platform/shell/bound_service.h"
#include "repository/admin/admin_repository.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/gift/gift_grant_repository.h"
#include "repository/member/member_repository.h"
#include "repository/recharge/recharge_pack_repository.h"
#include "repository/recharge/recharge_repository.h"
#include "repository/staff/employee_repository.h"
#include "repository/trade/ledger_total.h"
#include "repository/trade/trade_ledger.h"
#include "repository/trade/trade_repository.h"
#include "service/admin/admin_service.h"
#include "service/gift/gift_grant_service.h"
#include "service/pointrule/recharge_at_par_strategy.h"
#include "service/recharge/recharge_service.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/scripted_dialogs.h"
#include "testing/temp_config.h"
#include "testing/temp_dir.h"

namespace tellam::controller {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace keys = infra::config::keys;

std::shared_ptr<platform::sql::DB> OpenBackup(const fs::path& path) {
    platform::sql::SQLiteOptions o;
    o.target = infra::sqlite::EncryptedDSN(path);
    o.journal = platform::sql::SQLiteOptions::Journal::Keep;
    o.limits.maxOpen = 1;
    auto db = platform::sql::DB::OpenSQLite(o);
    EXPECT_TRUE(db) << db.error().Text();
    return db ? *db : nullptr;
}

int64_t Count(platform::sql::Executor& db, const std::string& sql, const platform::sql::Args& args = {}) {
    auto row = db.QueryRow(sql, args);
    EXPECT_TRUE(row && *row) << sql;
    return row && *row ? (*row)->Get<int64_t>(0) : -1;
}

// The program's own arrangement: the encrypted data file in the data
// folder with the program's pool on it, the accounts, the session, both
// backup managers, and dialogs that answer from a script.
class DatabaseControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_.Set(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
        auto db = infra::sqlite::New(log_);
        ASSERT_TRUE(db) << db.error().Text();
        db_ = *db;
        model::MigrateOptions mo;
        mo.initialPassword = testing::kTestInitialPassword;
        ASSERT_TRUE(model::Migrate(db_, log_, clock_, mo));
        adminRepo_ = repository::NewAdminRepository(db_, clock_);
        admins_ = service::NewAdminService(adminRepo_);
        session_ = std::make_shared<infra::session::SessionManager>(log_, data_.data_dir() / "session.json");
        backups_ = std::make_shared<infra::backup::Manager>(log_, infra::sqlite::DataFile(),
                                                             platform::sql::BackupRetry{}, model::MemberSearchObjects());
        automatic_ = std::make_shared<infra::autobackup::Manager>(
            log_, config_.cfg, std::make_shared<infra::autobackup::BackupCopier>(backups_),
            data_.data_dir() / "backups", clock_, [this] { ++announced_; });
        auto v = infra::validator::New();
        ASSERT_TRUE(v);
        service::DatabaseService::Deps sd;
        sd.session = session_;
        sd.config = config_.cfg;
        sd.backups = backups_;
        sd.automatic = automatic_;
        sd.migrate = [this]() -> Status {
            if (failMigrate_) return Fail("模拟的迁移故障");
            return model::Migrate(db_, log_, clock_);
        };
        sd.clearOnRestore = clearList_;
        DatabaseController::Deps d;
        d.database = service::NewDatabaseService(std::move(sd));
        d.guard = std::make_shared<Guard>(session_, [a = admins_](uint64_t id) { return a->GetByID(id); });
        d.validator = *v;
        d.dialogs = dialogs_;
        d.appReady = [this] { return appReady_.load(); };
        d.clock = &clock_;
        controller_ = std::make_shared<DatabaseController>(std::move(d));
        LogIn(1);
    }
    void TearDown() override {
        automatic_->Stop();
        infra::backup::SetRestoreFaultForTesting(infra::backup::RestoreFault::None);
        if (db_) db_->Close();
    }

    uint64_t AddAccount(const std::string& username, const std::string& role) {
        service::AdminCreateRequest in;
        in.Username = username;
        in.Password = "secret1";
        in.Role = model::Role(role);
        EXPECT_TRUE(admins_->Create(in, 1));
        return (*adminRepo_->FindByUsername(username))->ID;
    }
    void LogIn(uint64_t id) {
        auto a = admins_->GetByID(id);
        ASSERT_TRUE(a);
        Ignore(session_->Set({a->ID, a->Username, a->Nickname, a->Role.str(), clock_.Now()}), "测试只看内存中的会话");
    }
    int64_t Members(platform::sql::Executor& db, const std::string& nickname) {
        return Count(db, "SELECT count(*) FROM members WHERE nickname = ?", {nickname});
    }
    // A manual backup into `path` through the bound method.
    void BackUpInto(const fs::path& path) {
        dialogs_->answers.push_back(path.string());
        auto r = controller_->Backup({});
        ASSERT_TRUE(r && *r) << (r ? "cancelled" : r.error().Text());
    }
    Result<std::optional<DatabaseRestoreResult>> RestoreFrom(const fs::path& path) {
        dialogs_->answers.push_back(path.string());
        return controller_->Restore({});
    }
    std::vector<infra::autobackup::backupFile> SafetyCopies() {
        return infra::autobackup::ListBackups(data_.data_dir() / "backups", infra::autobackup::kBeforeRestorePrefix);
    }

    testing::ScopedDataDir data_;
    testing::TempConfig config_;
    base::FakeClock clock_;
    std::shared_ptr<infra::logger::Logger> log_ = infra::logger::NewDiscard();
    std::shared_ptr<platform::sql::DB> db_;
    std::shared_ptr<repository::AdminRepository> adminRepo_;
    std::shared_ptr<service::AdminService> admins_;
    std::shared_ptr<infra::session::SessionManager> session_;
    std::shared_ptr<infra::backup::Manager> backups_;
    std::shared_ptr<infra::autobackup::Manager> automatic_;
    std::shared_ptr<testing::ScriptedDialogs> dialogs_ = std::make_shared<testing::ScriptedDialogs>();
    std::shared_ptr<service::RestoreClearList> clearList_ = std::make_shared<service::RestoreClearList>();
    std::shared_ptr<DatabaseController> controller_;
    std::atomic<bool> appReady_{true};
    std::atomic<int> announced_{0};
    bool failMigrate_ = false;
};

TEST_F(DatabaseControllerTest, TheGuardsComeInTheirOrder) {
    const uint64_t cashier = AddAccount("cashier", "cashier");
    const uint64_t manager = AddAccount("manager", "manager");
    struct Call {
        std::string name;
        std::function<std::optional<Error>()> run;
    };
    auto err = [](const auto& r) -> std::optional<Error> {
        if (r) return std::nullopt;
        return r.error();
    };
    const std::vector<Call> calls = {
        {"GetInfo", [&] { return err(controller_->GetInfo()); }},
        {"Backup", [&] { return err(controller_->Backup({})); }},
        {"Restore", [&] { return err(controller_->Restore({})); }},
        {"GetAutoBackupSettings", [&] { return err(controller_->GetAutoBackupSettings()); }},
        {"SaveAutoBackupSettings", [&] { return err(controller_->SaveAutoBackupSettings({}, {})); }},
        {"SelectAutoBackupDir", [&] { return err(controller_->SelectAutoBackupDir({})); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(session_->Clear());
        auto e = c.run();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Text(), "未登录");
        LogIn(cashier);
        e = c.run();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Text(), c.name == "Restore" ? "仅系统管理员可执行数据恢复" : "权限拒绝");
        LogIn(manager);
        e = c.run();
        if (c.name == "Restore") {
            ASSERT_TRUE(e);
            EXPECT_EQ(e->Text(), "仅系统管理员可执行数据恢复");
        } else {
            EXPECT_FALSE(e) << e->Text();  // the dialogs answer with a cancel
        }
    }
}

TEST_F(DatabaseControllerTest, InMySQLModeOnlyTheReadsAndTheFolderDialogAnswer) {
    config_.cfg->Set(keys::DatabaseUse, std::string("mysql"));
    for (auto e : {controller_->Backup({}).error(), controller_->Restore({}).error(),
                   controller_->SaveAutoBackupSettings({}, {}).error()}) {
        EXPECT_TRUE(e.Is(ErrCloudDatabase)) << e.Text();
    }
    auto info = controller_->GetInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, (DatabaseInfo{"mysql", false}));
    EXPECT_TRUE(controller_->GetAutoBackupSettings());
    auto dir = controller_->SelectAutoBackupDir({});
    ASSERT_TRUE(dir);
    EXPECT_FALSE(*dir);
    EXPECT_TRUE(dialogs_->asked.size() == 1u);

    config_.cfg->Set(keys::DatabaseUse, std::string("oracle"));
    EXPECT_TRUE(controller_->GetInfo().error().Text().starts_with("database.use 取值无效"));
}

TEST_F(DatabaseControllerTest, BeforeTheWindowsExistOrOnceTheCallIsCancelledNoDialogShows) {
    appReady_ = false;
    for (auto e : {controller_->Backup({}).error(), controller_->Restore({}).error(),
                   controller_->SelectAutoBackupDir({}).error()}) {
        EXPECT_EQ(e.Text(), "应用尚未就绪");
    }
    appReady_ = true;
    std::stop_source quit;
    quit.request_stop();
    EXPECT_TRUE(controller_->Backup(quit.get_token()).error().Is(base::ErrCanceled));
    EXPECT_TRUE(controller_->SaveAutoBackupSettings(quit.get_token(), {}).error().Is(base::ErrCanceled));
    EXPECT_TRUE(dialogs_->asked.empty());
}

TEST_F(DatabaseControllerTest, ABackupWhileRechargesAreBookedIsOneConsistentState) {
    auto registry = service::pointrule::NewRegistry({service::pointrule::NewRechargeAtParStrategy()});
    ASSERT_TRUE(registry);
    service::RechargeService::Deps d;
    d.recharges = repository::NewRechargeRepository(db_, clock_);
    d.members = repository::NewMemberRepository(db_, clock_);
    d.packs = repository::NewRechargePackRepository(db_, clock_);
    d.employees = repository::NewEmployeeRepository(db_, clock_);
    d.points = *registry;
    d.gifts = service::NewGiftGrantService(repository::NewGiftGrantRepository(db_, clock_),
                                           repository::NewConsumeItemRepository(db_, clock_), config_.cfg, clock_);
    d.config = config_.cfg;
    auto recharges = service::NewRechargeService(std::move(d), clock_);
    const uint64_t member = testing::InsertMember(*db_, "13800000001");

    std::atomic<bool> done{false};
    std::atomic<int> booked{0};
    std::thread booking([&] {
        while (!done) {
            service::RechargeCreateRequest in;
            in.MemberID = member;
            in.RechargeAmt = 1000;
            if (recharges->Create(in, 1)) ++booked;
        }
    });
    while (booked < 5) std::this_thread::yield();
    const fs::path dest = data_.config_home() / "manual" / "b.db";
    BackUpInto(dest);
    done = true;
    booking.join();

    const auto& asked = dialogs_->LastSave();
    EXPECT_EQ(asked.DefaultFilename, infra::autobackup::BackupName("tellam-backup-", clock_.Now()));
    ASSERT_EQ(asked.Filters.size(), 2u);
    EXPECT_EQ(asked.Filters[0].Pattern, "*.db");
    EXPECT_TRUE(asked.CanCreateDirectories);
    struct stat st {};
    ::stat(dest.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(*infra::sqlite::IsEncryptedFile(dest));
    auto copy = OpenBackup(dest);
    auto check = copy->QueryRow("PRAGMA integrity_check");
    ASSERT_TRUE(check && *check);
    EXPECT_EQ((*check)->Get<std::string>(0), "ok");
    const int64_t inCopy = Count(*copy, "SELECT count(*) FROM recharges");
    EXPECT_GT(inCopy, 0);
    EXPECT_EQ(Count(*copy, "SELECT count(*) FROM recharges r WHERE NOT EXISTS "
                           "(SELECT 1 FROM trades t WHERE t.recharge_id = r.id)"),
              0);
    EXPECT_EQ(Count(*copy, "SELECT balance FROM members WHERE id = ?", {member}), inCopy * 1000);
    copy->Close();
}

TEST_F(DatabaseControllerTest, ARestoreBringsBackTheBackupKeepsWhatItReplacedAndLogsEveryoneOut) {
    const fs::path b = data_.config_home() / "b.db";
    BackUpInto(b);
    testing::InsertMember(*db_, "13800000002", 0, "周六测试");
    int cleared = 0;
    clearList_->Register("手机登录会话", [&] {
        ++cleared;
        return Ok();
    });

    auto r = RestoreFrom(b);
    ASSERT_TRUE(r && *r) << (r ? "cancelled" : r.error().Text());
    EXPECT_GT((*r)->SizeBytes, 0);
    EXPECT_EQ(Members(*db_, "周六测试"), 0);
    EXPECT_EQ(session_->ID(), 0u);
    EXPECT_EQ(cleared, 1);
    const auto copies = SafetyCopies();
    ASSERT_EQ(copies.size(), 1u);
    auto kept = OpenBackup(copies.front().path);
    EXPECT_EQ(Members(*kept, "周六测试"), 1);
    kept->Close();
    const auto& asked = std::get<OpenFileOptions>(dialogs_->asked.back());
    EXPECT_EQ(asked.Title, "选择要恢复的备份文件");
    EXPECT_TRUE(asked.CanChooseFiles);
    EXPECT_FALSE(asked.CanChooseDirectories);

    for (int i = 0; i < 3; ++i) {
        clock_.Advance(1s);
        LogIn(1);
        ASSERT_TRUE(RestoreFrom(b));
    }
    EXPECT_EQ(SafetyCopies().size(), 3u);
}

// The whole ledger's balance change is a checkpoint kept in the data file
// plus the trades after it: a restored backup brings the checkpoint of its
// own trades, never one past them.
TEST_F(DatabaseControllerTest, ARestoredBackupBringsTheLedgerTotalOfItsOwnTrades) {
    auto trades = repository::NewTradeRepository(db_);
    auto write = [&](int n, int64_t delta) {
        auto st = db_->WithTx([&](platform::sql::Tx& tx) -> Status {
            for (int i = 0; i < n; ++i) {
                model::Trade t;
                t.Type = model::TradeAction(model::TradeAction::kRecharge);
                t.MemberID = 1;
                t.BalanceDelta = delta;
                t.AdminID = 1;
                TL_CHECK(repository::createTrade(tx, clock_.Now(), t));
            }
            return Ok();
        });
        ASSERT_TRUE(st) << st.error().Text();
    };
    auto expectWholeLedger = [&](const char* when) {
        auto total = trades->SumBalanceDeltaTotal();
        ASSERT_TRUE(total) << total.error().Text();
        EXPECT_EQ(*total, Count(*db_, "SELECT COALESCE(SUM(balance_delta), 0) FROM trades WHERE deleted_at IS NULL"))
            << when;
    };
    const int past = static_cast<int>(repository::kLedgerTailLimit) + 10;
    write(past, 100);
    expectWholeLedger("before the backup");
    const fs::path b = data_.config_home() / "ledger.db";
    BackUpInto(b);
    write(past, 7);
    expectWholeLedger("after the backup");  // the checkpoint passed the backup's last trade

    LogIn(1);
    auto r = RestoreFrom(b);
    ASSERT_TRUE(r && *r) << (r ? "cancelled" : r.error().Text());
    expectWholeLedger("restored");
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM trades"), past);
    write(past, 3);
    expectWholeLedger("written after the restore");
}

TEST_F(DatabaseControllerTest, FilesNotOursAreRefusedAndTheOperatorStaysLoggedIn) {
    const fs::path view = data_.config_home() / "view.db";
    BackUpInto(view);
    {
        auto db = OpenBackup(view);
        ASSERT_TRUE(db->Exec("CREATE VIEW v AS SELECT * FROM admins"));
        db->Close();
    }
    const fs::path text = data_.config_home() / "notes.txt";
    std::ofstream(text) << "一些文字，不是数据库。\n";
    testing::InsertMember(*db_, "13800000002", 0, "周六测试");
    struct Case {
        fs::path file;
        std::string text;
    };
    for (const Case& c : {Case{view, infra::backup::ErrForeignSchema.Text()},
                          Case{text, "所选文件不是有效的 SQLite 数据库: "},
                          Case{infra::sqlite::DataFile(), infra::backup::ErrSameFile.Text()}}) {
        SCOPED_TRACE(c.file.string());
        clock_.Advance(1s);
        auto r = RestoreFrom(c.file);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().Text().starts_with(c.text)) << r.error().Text();
        EXPECT_EQ(Members(*db_, "周六测试"), 1);
        EXPECT_EQ(session_->ID(), 1u);
    }
    // The live file itself was refused before any safety copy.
    EXPECT_EQ(SafetyCopies().size(), 2u);
}

TEST_F(DatabaseControllerTest, EachFailingStepOfARestore) {
    const fs::path b = data_.config_home() / "b.db";
    BackUpInto(b);
    testing::InsertMember(*db_, "13800000002", 0, "周六测试");

    // (a) Nowhere to keep a safety copy: nothing changes.
    config_.cfg->Set(keys::BackupAutoDir, (data_.config_home() / "b.db" / "below").string());
    fs::create_directories(data_.data_dir());
    std::ofstream(data_.data_dir() / "backups") << "a file where the folder would be";
    auto r = RestoreFrom(b);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().Text().starts_with("恢复前备份当前数据失败: ")) << r.error().Text();
    EXPECT_EQ(Members(*db_, "周六测试"), 1);
    EXPECT_EQ(session_->ID(), 1u);
    fs::remove(data_.data_dir() / "backups");
    config_.cfg->Set(keys::BackupAutoDir, std::string());

    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"compaction", [] { infra::backup::SetRestoreFaultForTesting(infra::backup::RestoreFault::Vacuum); },
         "恢复数据成功但整理数据库失败: "},
        {"schema", [this] { failMigrate_ = true; }, "恢复数据成功但更新数据库结构失败: "},
        {"phone stores",
         [this] { clearList_->Register("手机登录会话", [] { return Status(Fail("文件被占用")); }); },
         "数据已恢复，但清除手机登录会话失败: 文件被占用"},
        {"logout",
         [this] {
             fs::remove(data_.data_dir() / "session.json");
             fs::create_directories(data_.data_dir() / "session.json" / "inside");
         },
         "数据已恢复，但登出清理失败: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::InsertMember(*db_, "13800000003", 0, "又一个");
        LogIn(1);
        c.arrange();
        clock_.Advance(1s);
        auto failed = RestoreFrom(b);
        ASSERT_FALSE(failed);
        EXPECT_TRUE(failed.error().Text().starts_with(c.text)) << failed.error().Text();
        // The data was replaced all the same, and whoever was logged in is out.
        EXPECT_EQ(Members(*db_, "又一个"), 0);
        EXPECT_EQ(session_->ID(), 0u);
        infra::backup::SetRestoreFaultForTesting(infra::backup::RestoreFault::None);
        failMigrate_ = false;
    }
}

TEST_F(DatabaseControllerTest, TheAutomaticFolderIsValidatedMovedSavedAndApplied) {
    ASSERT_TRUE(automatic_->BackupBeforeUpgrade({}));
    auto before = controller_->GetAutoBackupSettings();
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->DirIsDefault);
    EXPECT_EQ(before->Dir, (data_.data_dir() / "backups").string());
    EXPECT_EQ(before->Count, 1);
    EXPECT_EQ(before->Keep, 10);
    EXPECT_EQ(before->IntervalMinutes, 30);
    EXPECT_TRUE(before->LastBackupAt);

    const fs::path chosen = data_.config_home() / "elsewhere";
    dialogs_->answers.push_back(chosen.string());
    auto picked = controller_->SelectAutoBackupDir({});
    ASSERT_TRUE(picked && *picked);
    EXPECT_TRUE(fs::is_directory(chosen));
    const auto& asked = std::get<OpenFileOptions>(dialogs_->asked.back());
    EXPECT_TRUE(asked.CanChooseDirectories);
    EXPECT_FALSE(asked.CanChooseFiles);
    EXPECT_EQ(asked.Directory, (data_.data_dir() / "backups").string());

    auto saved = controller_->SaveAutoBackupSettings({}, {" " + chosen.string() + " "});
    ASSERT_TRUE(saved) << saved.error().Text();
    EXPECT_EQ(saved->Migrated, 1);
    EXPECT_FALSE(saved->DirIsDefault);
    EXPECT_EQ(saved->Count, 1);
    EXPECT_EQ(config_.Reopened()->Get(keys::BackupAutoDir), chosen.string());

    auto again = controller_->SaveAutoBackupSettings({}, {chosen.string()});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Migrated, 0);

    auto back = controller_->SaveAutoBackupSettings({}, {""});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Migrated, 1);
    EXPECT_TRUE(back->DirIsDefault);

    auto relative = controller_->SaveAutoBackupSettings({}, {"relative"});
    ASSERT_FALSE(relative);
    EXPECT_EQ(relative.error().Text(), "自动备份的保存位置必须是绝对路径");
}

TEST_F(DatabaseControllerTest, SavingTheDefaultWithoutAConfigurationFolderAsksForOne) {
    auto noDefault = std::make_shared<infra::autobackup::Manager>(
        log_, config_.cfg, std::make_shared<infra::autobackup::BackupCopier>(backups_), fs::path(), clock_, nullptr);
    EXPECT_EQ(noDefault->ValidateDir(noDefault->DefaultDir().string()).error().Text(), "请先选择自动备份的保存文件夹");
}

TEST_F(DatabaseControllerTest, TheBoundServiceFollowsTheCallsCancellation) {
    auto bound = BindDatabase(controller_);
    const auto* method = bound.Find("Backup");
    ASSERT_NE(method, nullptr);
    std::stop_source quit;
    quit.request_stop();
    platform::shell::CallContext ctx{"settings", quit.get_token()};
    auto r = method->handler(ctx, nlohmann::json::array());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "操作已取消");
    const auto* save = bound.Find("SaveAutoBackupSettings");
    ASSERT_NE(save, nullptr);
    auto bad = save->handler({}, nlohmann::json::array({{{"dir", 5}}}));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, "TypeError");
}

}  // namespace
}  // namespace tellam::controller
