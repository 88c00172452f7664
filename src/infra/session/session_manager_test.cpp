/*
 * Exercises the session manager against a real file in a temporary data folder, and the RFC 3339
 * helpers on their own. The fixture builds managers that report into shared event and warning
 * lists, so a test can check memory, file, announcements and log together. A restart is played by
 * building a second manager over the same folder, which shares only the file, the log and, where
 * bound, the token store with the first. Write failures are injected through a switch in the file
 * helper, and other failures by putting a folder or a plain file in the way.
 */
#include "infra/session/session_manager.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"

namespace tellam::infra::session {
namespace {

using namespace std::chrono;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = platform::fs;

// 2024-05-01 10:20:30.123456789 in Shanghai.
const TimePoint kLoginAt = sys_days(2024y / 5 / 1) + 2h + 20min + 30s + 123456789ns;

// The id 7 and the nanosecond login time recur in the expected values below.
Session Alice() { return Session{7, "alice", "爱丽丝", "manager", kLoginAt}; }

// The sinks capture the fixture, so a manager must not outlive it. manager_ is declared last and
// therefore destroyed before the lists its sink writes to.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override { manager_ = Fresh(); }
    // The fault is set through a free function, not on a manager, so it would carry over into the
    // next test if it were left on.
    void TearDown() override { fs::SetWriteFaultForTesting(fs::WriteFault::None); }

    // A manager as a new run of the program would build it, announcing into events_.
    std::shared_ptr<SessionManager> Fresh() {
        auto m = NewManager(log_);
        // The sink captures a raw pointer because a shared_ptr held by the manager's own sink
        // would form a cycle and keep the manager alive for good.
        SessionManager* raw = m.get();
        // Reading the manager from the sink shows the lock is released by then.
        m->SetEventSink([this, raw](const Session& s) {
            events_.push_back(s);
            // The id read back during the event shows that memory had already changed when the
            // announcement went out.
            ids_seen_.push_back(raw->ID());
        });
        return m;
    }

    std::filesystem::path File() const { return data_.data_dir() / "session.json"; }

    // The folder may not exist yet, hence EnsureDir. The temporary stream closes at the end of its
    // statement, so the content can be read right afterwards. A failed ASSERT leaves only this
    // helper, not the calling test.
    void WriteFile(const std::string& content) {
        ASSERT_TRUE(fs::EnsureDir(data_.data_dir()));
        std::ofstream(File(), std::ios::binary) << content;
    }

    // Any failed read, not just an absent file, gives the placeholder text.
    std::string ReadBack() const { return fs::ReadFile(File()).value_or("<missing>"); }

    // Warnings pile up over the whole test, so tests that loop compare against an earlier count or
    // look at the last entry.
    std::vector<nlohmann::ordered_json> Warnings() const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& r : sink_->Records()) {
            if (r["level"] == "WARN") out.push_back(r);
        }
        return out;
    }

    testing::ScopedDataDir data_;
    std::shared_ptr<logger::MemorySink> sink_ = std::make_shared<logger::MemorySink>();
    std::shared_ptr<logger::Logger> log_ = std::make_shared<logger::Logger>(sink_);
    std::vector<Session> events_;
    std::vector<uint64_t> ids_seen_;
    std::shared_ptr<SessionManager> manager_;
};

// A missing file is the ordinary first start: the empty session is announced, but nothing is
// logged.
TEST_F(ManagerTest, FirstStartIsLoggedOut) {
    EXPECT_FALSE(manager_->Restore());
    EXPECT_THAT(events_, ElementsAre(Session{}));
    EXPECT_EQ(manager_->ID(), 0u);
    EXPECT_FALSE(manager_->Current());
    auto st = manager_->RequireLogin();
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrNotLoggedIn));
    EXPECT_EQ(st.error().Text(), "未登录");
    EXPECT_TRUE(Warnings().empty());
}

// No token store is bound here, so the file has just the five session keys and is restored without
// a token check.
TEST_F(ManagerTest, LoginIsWrittenInItsFileFormAndSurvivesARestart) {
    ASSERT_TRUE(manager_->Set(Alice()));
    EXPECT_THAT(events_, ElementsAre(Alice()));
    EXPECT_THAT(ids_seen_, ElementsAre(7u));
    // Compared byte for byte, which pins the key order, the two-space indent and the unescaped
    // Chinese text. The stored instant is 02:20:30 UTC, shown as 10:20:30 at +08:00.
    EXPECT_EQ(ReadBack(),
              "{\n"
              "  \"admin_id\": 7,\n"
              "  \"username\": \"alice\",\n"
              "  \"nickname\": \"爱丽丝\",\n"
              "  \"role\": \"manager\",\n"
              "  \"login_at\": \"2024-05-01T10:20:30.123456789+08:00\"\n"
              "}");
    struct stat st{};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    // The mask strips the file-type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    events_.clear();
    // The new manager starts with empty memory, so whatever it restores came from the file.
    auto next = Fresh();
    auto restored = next->Restore();
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, Alice());  // LoginAt compares to the nanosecond
    EXPECT_THAT(events_, ElementsAre(Alice()));
    EXPECT_EQ(next->ID(), 7u);
    EXPECT_TRUE(next->RequireLogin());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ManagerTest, CurrentHandsOutCopies) {
    ASSERT_TRUE(manager_->Set(Alice()));
    auto copy = manager_->Current();
    ASSERT_TRUE(copy);
    copy->AdminID = 99;
    EXPECT_EQ(manager_->ID(), 7u);
}

// Each of these files must give a logged-out start, one empty announcement, one warning and a
// deleted file.
TEST_F(ManagerTest, DamagedFileIsDiscarded) {
    struct Case {
        const char* content;
        bool decodeError;  // false: it decoded, but names nobody
    };
    // The first three decode but leave the id at 0. The two large ids are 2^63 and 2^64-1: both
    // fit the unsigned AdminID field, yet anything above the signed 64-bit maximum is refused. An
    // empty login_at is an error too, unlike a missing or null one.
    const Case cases[] = {
        {"{}", false},
        {"null", false},
        {R"({"admin_id":0,"username":"bob"})", false},
        {"", true},
        {"garbage", true},
        {"[1,2]", true},
        {R"({"admin_id":-1})", true},
        {R"({"admin_id":"7"})", true},
        {R"({"admin_id":1.5})", true},
        {R"({"admin_id":9223372036854775808})", true},
        {R"({"admin_id":18446744073709551615})", true},
        {R"({"admin_id":7,"role":3})", true},
        {R"({"admin_id":7,"login_at":"yesterday"})", true},
        {R"({"admin_id":7,"login_at":""})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        WriteFile(c.content);
        events_.clear();
        // The log sink is shared by all cases, so each one checks that exactly one warning was
        // added.
        auto before = Warnings().size();
        auto m = Fresh();
        EXPECT_FALSE(m->Restore());
        EXPECT_EQ(m->ID(), 0u);
        EXPECT_THAT(events_, ElementsAre(Session{}));
        EXPECT_FALSE(std::filesystem::exists(File()));
        auto w = Warnings();
        ASSERT_EQ(w.size(), before + 1);
        EXPECT_EQ(w.back()["msg"], "会话文件损坏或内容无效，已丢弃");
        EXPECT_EQ(w.back()["file"], File().string());
        // The error attribute is a string only when decoding failed; a file that merely names
        // nobody logs an empty optional.
        EXPECT_EQ(w.back()["error"].is_string(), c.decodeError) << w.back().dump();
    }
}

TEST_F(ManagerTest, UnknownAndNullKeysAreIgnored) {
    // The null username and the absent nickname and role all end as empty strings, and the time is
    // accepted without a fraction.
    WriteFile(R"({"admin_id":3,"username":null,"extra":{"a":1},"login_at":"2024-05-01T02:20:30Z"})");
    auto s = Fresh()->Restore();
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, (Session{3, "", "", "", sys_days(2024y / 5 / 1) + 2h + 20min + 30s}));
}

// Unlike a damaged file, one that cannot be read is left in place, and the warning carries the
// read error.
TEST_F(ManagerTest, UnreadableFileCountsAsLoggedOutAndStays) {
    std::filesystem::create_directories(File());  // reading a folder fails
    EXPECT_FALSE(manager_->Restore());
    EXPECT_THAT(events_, ElementsAre(Session{}));
    EXPECT_TRUE(std::filesystem::exists(File()));
    auto w = Warnings();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0]["msg"], "读取会话文件失败，按未登录处理");
    EXPECT_EQ(w[0]["file"], File().string());
    EXPECT_TRUE(w[0]["error"].is_string());
}

TEST_F(ManagerTest, ClearDeletesTheFileAndAnnouncesTheLogout) {
    ASSERT_TRUE(manager_->Set(Alice()));
    events_.clear();
    ASSERT_TRUE(manager_->Clear());
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(manager_->ID(), 0u);
    EXPECT_THAT(events_, ElementsAre(Session{}));

    // A file already deleted by hand is no failure.
    events_.clear();
    ASSERT_TRUE(manager_->Set(Alice()));
    // With the file gone, unlink reports ENOENT, which removeFile treats as success because the
    // wanted state is already reached.
    std::filesystem::remove(File());
    EXPECT_TRUE(manager_->Clear());
    EXPECT_THAT(events_, ElementsAre(Alice(), Session{}));
}

TEST_F(ManagerTest, FailedDeletionIsReturnedAfterTheLogoutIsAnnounced) {
    ASSERT_TRUE(manager_->Set(Alice()));
    std::filesystem::remove(File());
    // This makes session.json a folder with something in it, so the deletion in Clear fails with
    // an error other than "not found".
    std::filesystem::create_directories(File() / "x");  // cannot be unlinked
    events_.clear();
    auto st = manager_->Clear();
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().Text(), StartsWith("删除会话文件失败: "));
    EXPECT_THAT(events_, ElementsAre(Session{}));
    EXPECT_THAT(ids_seen_.back(), 0u) << "the announcement comes after memory is cleared";
    EXPECT_EQ(manager_->ID(), 0u);  // logged out in memory all the same
    auto w = Warnings();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0]["msg"], "删除会话文件失败");
    EXPECT_EQ(w[0]["file"], File().string());
}

// Each fault stops the atomic write at a different stage and must produce that stage's message,
// while the new login holds in memory and the old file stays byte for byte.
TEST_F(ManagerTest, FailedWriteKeepsTheLoginForThisRun) {
    const std::pair<fs::WriteFault, const char*> cases[] = {
        {fs::WriteFault::Create, "创建临时会话文件失败: "},
        {fs::WriteFault::Write, "写入临时会话文件失败: "},
        {fs::WriteFault::Sync, "刷盘会话文件失败: "},
        {fs::WriteFault::Rename, "替换会话文件失败: "},
    };
    // This login for id 1 succeeds and provides the old content that the failed writes must not
    // touch.
    ASSERT_TRUE(manager_->Set(Session{1, "admin", "", "manager", kLoginAt}));
    const std::string old = ReadBack();
    for (const auto& [fault, prefix] : cases) {
        SCOPED_TRACE(prefix);
        fs::SetWriteFaultForTesting(fault);
        events_.clear();
        auto st = manager_->Set(Alice());
        // The fault is lifted before the checks, since a failing ASSERT would leave the test at
        // once.
        fs::SetWriteFaultForTesting(fs::WriteFault::None);
        ASSERT_FALSE(st);
        EXPECT_THAT(st.error().Text(), StartsWith(prefix));
        EXPECT_EQ(manager_->ID(), 7u);
        EXPECT_THAT(events_, ElementsAre(Alice()));
        EXPECT_EQ(ReadBack(), old);
        ASSERT_FALSE(Warnings().empty());
        EXPECT_EQ(Warnings().back()["msg"], "写入会话文件失败，本次会话仅在内存中有效");
    }
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data_.data_dir()), {}), 1);
}

TEST_F(ManagerTest, MissingFolderIsCreatedAndAnUnusableOneReported) {
    ASSERT_TRUE(manager_->Set(Alice()));  // data folder did not exist yet
    EXPECT_TRUE(std::filesystem::exists(File()));

    std::filesystem::remove_all(data_.data_dir());
    // A plain file in the folder's place makes EnsureDir fail, so the error comes from the step
    // before any temporary file is created.
    std::ofstream(data_.data_dir()) << "a file where the folder belongs";
    auto st = manager_->Set(Alice());
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().Text(), StartsWith("创建会话目录失败: "));
    EXPECT_EQ(manager_->ID(), 7u);
}

TEST_F(ManagerTest, WithoutAFileTheDiskIsNeverTouched) {
    // Built directly with an empty path, because NewManager would choose the session file in the
    // data folder.
    SessionManager m(log_, {});
    ASSERT_TRUE(m.Set(Alice()));
    EXPECT_EQ(m.ID(), 7u);
    ASSERT_TRUE(m.Clear());
    EXPECT_EQ(m.ID(), 0u);
    ASSERT_TRUE(m.Set(Alice()));
    // Restore has nothing to read and returns nullopt even though a login was just set in memory.
    EXPECT_FALSE(m.Restore());
    EXPECT_FALSE(std::filesystem::exists(data_.data_dir()));
}

// The tokens of one installation's database, in memory.
class MemoryTokens final : public RestoreTokens {
public:
    // Keeps only the hash and hands the token itself to the caller. A second Issue for the same id
    // overwrites the hash, which makes the earlier token useless.
    Result<std::string> Issue(uint64_t id) override {
        std::string token = TL_TRY(NewRestoreToken());
        hashes_[id] = HashRestoreToken(token);
        return token;
    }
    Result<bool> Matches(uint64_t id, std::string_view token) override {
        // An unknown account is a plain mismatch, not an error.
        auto it = hashes_.find(id);
        return it != hashes_.end() && TokenMatchesHash(token, it->second);
    }
    Status Drop(uint64_t id) override {
        hashes_.erase(id);
        return Ok();
    }
    // Public so that the last check below can compare the stored hash with the token in the file.
    std::map<uint64_t, std::string> hashes_;
};

// A session file restores its login only with the token the database keeps
// for the account: one written by hand, one from another installation and
// one kept from before a logout all restore nothing, and are discarded.
TEST_F(ManagerTest, OnlyAFileWithTheDatabasesTokenRestoresItsLogin) {
    const std::string handWritten = R"({"admin_id": 1, "username": "admin", "role": "manager"})";
    struct Case {
        const char* name;
        // Leaves the file to restore from and the database's tokens.
        std::function<std::shared_ptr<MemoryTokens>()> arrange;
        bool restores;
    };
    // Each arrange step leaves a file on disk and returns the store that the restoring manager
    // will consult. Only the first case pairs the file with the store that issued its token.
    const Case cases[] = {
        {"the file of the last login",
         [&] {
             auto tokens = std::make_shared<MemoryTokens>();
             manager_->SetRestoreTokens(tokens);
             EXPECT_TRUE(manager_->Set(Alice()));
             return tokens;
         },
         true},
        {"written by hand",
         [&] {
             WriteFile(handWritten);
             return std::make_shared<MemoryTokens>();
         },
         false},
        {"written by hand with a made-up token",
         [&] {
             auto tokens = std::make_shared<MemoryTokens>();
             // Account 1 gets a real token here, so the refusal is due to the wrong token and not
             // to an account the store has no entry for.
             EXPECT_TRUE(tokens->Issue(1));
             WriteFile(R"({"admin_id": 1, "username": "admin", "role": "manager", "token": "00ff"})");
             return tokens;
         },
         false},
        {"copied from another installation",
         [&] {
             manager_->SetRestoreTokens(std::make_shared<MemoryTokens>());
             EXPECT_TRUE(manager_->Set(Alice()));
             auto here = std::make_shared<MemoryTokens>();
             // The store knows id 7 but under a different token, so a matching id alone must not
             // be enough.
             EXPECT_TRUE(here->Issue(Alice().AdminID));  // this install's own login of the account
             return here;
         },
         false},
        {"kept from before a logout",
         [&] {
             auto tokens = std::make_shared<MemoryTokens>();
             manager_->SetRestoreTokens(tokens);
             EXPECT_TRUE(manager_->Set(Alice()));
             // The copy holds a token that was valid when it was taken; Clear then drops its hash
             // from the store.
             const std::string kept = ReadBack();
             EXPECT_TRUE(manager_->Clear());
             WriteFile(kept);
             return tokens;
         },
         false},
        {"of an account another login replaced",
         [&] {
             auto tokens = std::make_shared<MemoryTokens>();
             manager_->SetRestoreTokens(tokens);
             EXPECT_TRUE(manager_->Set(Alice()));
             const std::string kept = ReadBack();
             // Logging in as 8 while 7 is current drops the token of 7, so the kept file fails
             // although 7 never logged out.
             EXPECT_TRUE(manager_->Set(Session{8, "bob", "鲍勃", "cashier", kLoginAt}));
             WriteFile(kept);
             return tokens;
         },
         false},
    };
    for (const auto& c : cases) {
        // Removing the file and building a new manager keeps one case's login from leaking into
        // the next.
        std::filesystem::remove(File());
        manager_ = Fresh();
        auto tokens = c.arrange();
        // Discards the events of the arranging logins, so the one event counted below belongs to
        // Restore.
        events_.clear();
        auto next = Fresh();
        next->SetRestoreTokens(tokens);
        auto restored = next->Restore();
        EXPECT_EQ(restored.has_value(), c.restores) << c.name;
        EXPECT_EQ(next->ID(), c.restores ? Alice().AdminID : 0u) << c.name;
        ASSERT_EQ(events_.size(), 1u) << c.name;
        EXPECT_EQ(events_.front().AdminID, c.restores ? Alice().AdminID : 0u) << c.name;
        // A refused file is deleted, so the file exists afterwards only where it was restored.
        EXPECT_EQ(std::filesystem::exists(File()), c.restores) << c.name;
    }
    // The event and the file's five keys are as before; the token is the sixth.
    auto tokens = std::make_shared<MemoryTokens>();
    // manager_ still has account 8 logged in from the last case, so the login below first drops 8
    // from this new store, where erasing an unknown id does nothing.
    manager_->SetRestoreTokens(tokens);
    ASSERT_TRUE(manager_->Set(Alice()));
    auto written = nlohmann::ordered_json::parse(ReadBack());
    EXPECT_EQ(written.size(), 6u);
    EXPECT_TRUE(TokenMatchesHash(written["token"].get<std::string>(), tokens->hashes_[7]));
    // The file carries the token and the store its hash; equal values would mean the store kept
    // the token itself.
    EXPECT_NE(written["token"].get<std::string>(), tokens->hashes_[7]);
}

TEST(RFC3339Test, FormatsLocalTimeAndReadsItBack) {
    // The expected texts assume a local zone of +08:00. The 1969 case lies 0.75 s before the
    // epoch, so its negative count must round down to a whole second with .25 left over, not
    // towards zero. The default TimePoint is the epoch itself, but it is written as the year 1
    // marker.
    const std::pair<TimePoint, const char*> cases[] = {
        {kLoginAt, "2024-05-01T10:20:30.123456789+08:00"},
        {sys_days(2024y / 5 / 1) + 500ms, "2024-05-01T08:00:00.5+08:00"},
        {sys_days(2024y / 5 / 1) + 1us, "2024-05-01T08:00:00.000001+08:00"},
        {sys_days(1969y / 12 / 31) + 23h + 59min + 59s + 250ms, "1970-01-01T07:59:59.25+08:00"},
        {TimePoint{}, "0001-01-01T00:00:00Z"},
    };
    for (const auto& [t, text] : cases) {
        EXPECT_EQ(FormatRFC3339Nano(t), text);
        auto back = ParseRFC3339(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, t) << text;
    }
}

TEST(RFC3339Test, ReadsOtherOffsetsAndRefusesMalformedText) {
    const TimePoint t = sys_days(2024y / 5 / 1) + 2h + 20min + 30s;
    // All three name one instant: 20:50:30 on 30 April at -05:30 plus 5 h 30 min is 02:20:30 UTC
    // on 1 May.
    for (const char* same : {"2024-05-01T02:20:30Z", "2024-04-30T20:50:30-05:30", "2024-05-01T10:20:30.0+08:00"}) {
        auto r = ParseRFC3339(same);
        ASSERT_TRUE(r) << same;
        EXPECT_EQ(*r, t) << same;
    }
    // Covers missing parts, a space instead of T, a day and an hour that do not exist, a dot
    // without digits, ten fraction digits, an offset without its colon and trailing text. The year
    // 3000 is well formed but is refused all the same.
    for (const char* bad : {"", "2024-05-01", "2024-05-01T10:20:30", "2024-05-01 10:20:30Z",
                            "2024-02-30T10:20:30Z", "2024-05-01T24:00:00Z", "2024-05-01T10:20:30.Z",
                            "2024-05-01T10:20:30.1234567891Z", "2024-05-01T10:20:30+0800",
                            "2024-05-01T10:20:30Zjunk", "3000-01-01T00:00:00Z"}) {
        EXPECT_FALSE(ParseRFC3339(bad)) << bad;
    }
}

}  // namespace
}  // namespace tellam::infra::session
