/*
 * Exercises the configuration store from outside: a test puts YAML in a temporary folder, opens
 * it, reads and changes settings, then checks both the values in memory and what reached the disk.
 * Tests that need a given file go through OpenWith, while the first-start tests let New() write
 * its own file in a scoped data folder. Saved files are checked either as flat dotted keys, which
 * ignores layout, or as raw text where the exact bytes matter. Environment overrides live in
 * scoped objects, so their order of declaration and the blocks around them decide which value a
 * read sees.
 */
#include "infra/config/config.h"

#include <sys/stat.h>
#include <yaml-cpp/yaml.h>

#include <atomic>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fs/atomic_file.h"
#include "tellam/build_info.h"
#include "testing/temp_dir.h"

namespace tellam::infra::config {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

mode_t ModeOf(const std::filesystem::path& p) {
    struct stat st{};
    ::stat(p.c_str(), &st);
    // st_mode also carries the file type, so the mask leaves only the permission bits: a regular
    // file with mode 0100600 gives 0600.
    return st.st_mode & 0777;
}

// Returns the text unparsed, for checks on spelling, quoting or exact bytes that FileKeys would
// hide.
std::string Slurp(const std::filesystem::path& p) { return platform::fs::ReadFile(p).value(); }

// Every scalar of a YAML mapping by dotted key.
void FlattenYaml(const YAML::Node& n, const std::string& prefix, std::map<std::string, std::string>& out) {
    for (const auto& kv : n) {
        std::string key = prefix + kv.first.Scalar();
        if (kv.second.IsMap()) {
            // An empty mapping has no children to recurse into and would vanish from the result,
            // so the marker "{}" records that the key is there.
            if (kv.second.size() == 0) out[key] = "{}";
            FlattenYaml(kv.second, key + ".", out);
        } else {
            // Scalar() gives the text without its type or quotes, so the number 64 becomes "64"
            // and a quoted empty string becomes "". A sequence has no scalar text and also shows
            // as "".
            out[key] = kv.second.Scalar();
        }
    }
}

// Parses the file anew at each call, so a result taken before a save does not follow the change. A
// missing or malformed file throws, which fails the test.
std::map<std::string, std::string> FileKeys(const std::filesystem::path& p) {
    std::map<std::string, std::string> out;
    FlattenYaml(YAML::LoadFile(p.string()), "", out);
    return out;
}

// The framework builds a new fixture for each test, so each one has its own dir_, with no
// config.yaml in it until the test or the store writes one.
class ConfigTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return dir_.path() / "config.yaml"; }

    // Replaces whatever file() holds, so a second call in one test starts from the new text alone.
    // It uses EXPECT because the ASSERT macros need a function that returns void; a failed open is
    // recorded and gives null.
    std::shared_ptr<Config> OpenWith(const std::string& yaml) {
        EXPECT_TRUE(platform::fs::WriteFileAtomic(file(), yaml, platform::fs::FileMode::Shared));
        auto cfg = Config::Open(file());
        EXPECT_TRUE(cfg) << (cfg ? "" : cfg.error().Text());
        return cfg ? *cfg : nullptr;
    }

    testing::TempDir dir_;
    // Keep the machine's own variables out of the way of the tests.
    testing::ScopedEnv port_{"TELLAM_MOBILE_PORT", std::nullopt};
    // A test that needs one of these variables set declares its own ScopedEnv in its body. That
    // local is destroyed before the fixture's members, so the changes unwind in reverse order.
    testing::ScopedEnv token_{"TELLAM_CONNECTOR_TOKEN", std::nullopt};
    testing::ScopedEnv password_{"TELLAM_DATABASE_MYSQL_PASSWORD", std::nullopt};
};

TEST_F(ConfigTest, FirstStartWritesEveryDefaultPrivatelyAndNoEnvironmentValue) {
    testing::ScopedDataDir data;
    // Set before New(), so the token is already visible while the first file is being written. The
    // file must still get the empty default, as the map below demands.
    testing::ScopedEnv token("TELLAM_CONNECTOR_TOKEN", "secret-from-env");
    auto cfg = New();
    ASSERT_TRUE(cfg) << cfg.error().Text();
    const auto path = data.data_dir() / "config.yaml";
    EXPECT_EQ((*cfg)->File(), path);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ((*cfg)->GetString("connector.token"), "secret-from-env");

    // The whole maps are compared, so an extra key in the file fails as surely as a missing one. A
    // setting added to the written table therefore needs a line here, in lower case, and one in
    // FirstStartFileIsTheKnownText.
    const std::map<std::string, std::string> expected = {
        {"database.use", "sqlite"},
        {"database.sqlite.cachesizemb", "64"},
        {"updater.url", std::string("https://") + build::kUpdateHost + "/tellam/stable.json"},
        {"updater.autocheck", "true"},
        {"startup.autostart", "true"},
        {"startup.autostartminimize", "true"},
        {"wechat.autoopenpos", "false"},
        {"wechat.namematchregex", ""},
        {"wechat.namereplacetemplate", ""},
        {"wechat.opentarget", "pos"},
        {"template.checkout", ""},
        {"template.timescardcheckout", ""},
        {"template.recharge", ""},
        {"shortcut.checkout", "ctrl+enter"},
        {"shortcut.boss", ""},
        {"shortcut.global", "{}"},
        {"shortcut.menu", "{}"},
        {"ui.layoutmode", "top"},
        {"backup.autodir", ""},
        {"print.enabled", "false"},
        {"print.printer", ""},
        {"print.paperwidth", "58"},
        {"print.onrecharge", "true"},
        {"print.oncheckout", "true"},
        {"speech.enabled", "false"},
        {"speech.voice", ""},
        {"speech.rate", "0"},
        {"speech.volume", "100"},
        {"speech.onrecharge", "true"},
        {"speech.oncheckout", "true"},
        {"printjob.sumatrapath", ""},
        {"printjob.timeoutseconds", "120"},
        {"printjob.maxfilesizemb", "200"},
        {"printjob.maxpages", "5000"},
        {"printjob.pagewellpath", ""},
        {"printjob.officeengine", "auto"},
        {"printjob.officetimeoutseconds", "60"},
        {"connector.enabled", "false"},
        {"connector.port", "17832"},
        {"connector.token", ""},
        {"mobile.enabled", "false"},
        {"mobile.port", "17833"},
        {"reminder.timescard.enabled", "true"},
        {"reminder.timescard.advancedays", "7"},
        {"pos.itemorderbyhabit", "false"},
        {"pos.giftitemenabled", "false"},
        {"pos.layout", "standard"},
        {"aftersale.cancelwindowhours", "24"},
        {"aftersale.refundwindowhours", "48"},
    };
    EXPECT_EQ(FileKeys(path), expected);
}

TEST_F(ConfigTest, RelativeDataFolderIsCreatedUnderTheWorkingFolder) {
    // Without a configuration folder the data folder is the relative "tellam".
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    // Neither the folder nor the file exists yet, so Open has to create both.
    auto cfg = Config::Open(std::filesystem::path("tellam") / "config.yaml");
    // The working folder belongs to the whole process. It is restored before the ASSERT, which
    // could otherwise leave the test early and strand later tests in a temporary folder.
    std::filesystem::current_path(old);
    ASSERT_TRUE(cfg) << cfg.error().Text();
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_.path() / "tellam" / "config.yaml"));
}

TEST_F(ConfigTest, PrecedenceSavedThenEnvironmentThenFileThenDefault) {
    auto cfg = OpenWith("mobile:\n  port: 17000\n");
    EXPECT_EQ(cfg->GetInt("mobile.port"), 17000);     // file over default
    EXPECT_EQ(cfg->GetInt("connector.port"), 17832);  // default
    EXPECT_EQ(cfg->GetInt("database.mysql.port"), 0); // neither: empty of its kind
    {
        // Looked up at every read, not once at opening.
        testing::ScopedEnv env("TELLAM_MOBILE_PORT", "18000");
        EXPECT_EQ(cfg->GetInt("mobile.port"), 18000);
        // An empty variable counts as not set, so the read falls through to the file's 17000 and
        // not to an empty value. When the block ends, both overrides are undone in reverse order.
        testing::ScopedEnv empty("TELLAM_MOBILE_PORT", "");
        EXPECT_EQ(cfg->GetInt("mobile.port"), 17000);
    }
    testing::ScopedEnv env("TELLAM_MOBILE_PORT", "18000");
    // The variable still says 18000 here, so reading 19000 proves that a value set by the program
    // outranks the environment.
    cfg->Set("mobile.port", int64_t{19000});
    EXPECT_EQ(cfg->GetInt("mobile.port"), 19000);
    EXPECT_EQ(cfg->GetString("MOBILE.Port"), "19000");
}

TEST_F(ConfigTest, EnvironmentNameUsesUpperCaseAndUnderscores) {
    auto cfg = OpenWith("");
    // Dots become underscores, but capitals inside a name add none: printJob.maxFileSizeMB maps to
    // PRINTJOB_MAXFILESIZEMB after the prefix. The value 300 must win over the default of 200.
    testing::ScopedEnv env("TELLAM_PRINTJOB_MAXFILESIZEMB", "300");
    EXPECT_EQ(cfg->GetInt("printJob.maxFileSizeMB"), 300);
}

TEST_F(ConfigTest, InvalidYamlIsRefusedWithItsPositionAndLeftUntouched) {
    // The bracket opens on the third line and is never closed. The parser notices only at the end
    // of the input, after the last line break, hence the fourth line in the message.
    const std::string broken = "print:\n  enabled: true\n  printer: [unclosed\n";
    ASSERT_TRUE(platform::fs::WriteFileAtomic(file(), broken, platform::fs::FileMode::Shared));
    auto cfg = Config::Open(file());
    ASSERT_FALSE(cfg);
    EXPECT_THAT(cfg.error().Text(), HasSubstr("配置文件格式错误"));
    EXPECT_THAT(cfg.error().Text(), HasSubstr("第 4 行"));
    // The parser's own words are logged, never shown.
    EXPECT_THAT(cfg.error().Text(), ::testing::EndsWith("列不符合 YAML 格式"));
    EXPECT_THAT(cfg.error().LogText(), ::testing::StartsWith(cfg.error().Text() + " ["));
    // A refused file must not be replaced by defaults, or the operator would lose the settings
    // that one typing mistake made unreadable.
    EXPECT_EQ(Slurp(file()), broken);

    // This is valid YAML, but a list at the top has no keys to look up, so it gets a message of
    // its own.
    ASSERT_TRUE(platform::fs::WriteFileAtomic(file(), "- a\n- b\n", platform::fs::FileMode::Shared));
    auto list = Config::Open(file());
    ASSERT_FALSE(list);
    EXPECT_THAT(list.error().Text(), HasSubstr("顶层必须是键值映射"));

    // Nesting far past anything a configuration needs is refused by the
    // parser's depth guard, not by running out of stack.
    for (const std::string& deep : {"a: " + std::string(100000, '[') + std::string(100000, ']') + "\n",
                                    "a: " + std::string(100000, '{') + std::string(100000, '}') + "\n"}) {
        // The brackets are balanced, so the refusal cannot come from an unclosed one. Both forms
        // are tried, 100000 levels each, and must end in the same message as an ordinary format
        // error.
        ASSERT_TRUE(platform::fs::WriteFileAtomic(file(), deep, platform::fs::FileMode::Shared));
        auto nested = Config::Open(file());
        ASSERT_FALSE(nested);
        EXPECT_THAT(nested.error().Text(), ::testing::EndsWith("列不符合 YAML 格式"));
    }
}

TEST_F(ConfigTest, KeysMatchWithoutCaseAndAreWrittenInLowerCase) {
    auto cfg = OpenWith("Print:\n  PaperWidth: 80\n");
    EXPECT_EQ(cfg->GetInt("print.paperWidth"), 80);
    EXPECT_EQ(cfg->GetInt("PRINT.PAPERWIDTH"), 80);
    ASSERT_TRUE(cfg->Save());
    const auto text = Slurp(file());
    EXPECT_THAT(text, Not(HasSubstr("PaperWidth")));
    // The search respects case, so the lower-case print and printjob sections do not trip it.
    EXPECT_THAT(text, Not(HasSubstr("Print")));
    EXPECT_EQ(YAML::Load(text)["print"]["paperwidth"].as<int>(), 80);
}

TEST_F(ConfigTest, SaveKeepsUnknownKeysAndTheirShapes) {
    auto cfg = OpenWith(
        "legacy:\n  Items: [a, b]\n  flag: yes\n"
        "database:\n  mysql:\n    host: db.local\n");
    // Only two settings are passed, yet the file is written whole: the unknown keys, the existing
    // entries and the defaults must all come along.
    ASSERT_TRUE(cfg->SaveGroup({{"print.enabled", true}, {"print.printer", std::string("XP-58")}}));
    auto root = YAML::LoadFile(file().string());
    // The key is folded from Items to items, but its value must stay a sequence and not turn into
    // text.
    ASSERT_TRUE(root["legacy"]["items"].IsSequence());
    EXPECT_EQ(root["legacy"]["items"][1].as<std::string>(), "b");
    // An unquoted yes could be read as a flag and written back as true, so the original word is
    // checked.
    EXPECT_EQ(root["legacy"]["flag"].as<std::string>(), "yes");
    EXPECT_EQ(root["database"]["mysql"]["host"].as<std::string>(), "db.local");
    // The file had a database section without this entry, so the default must be merged beside
    // mysql and not dropped because the section exists.
    EXPECT_EQ(root["database"]["use"].as<std::string>(), "sqlite");
    EXPECT_EQ(root["print"]["printer"].as<std::string>(), "XP-58");
    EXPECT_TRUE(root["print"]["enabled"].as<bool>());
}

TEST_F(ConfigTest, SaveWritesNoValueThatOnlyTheEnvironmentGave) {
    auto cfg = OpenWith("database:\n  mysql:\n    password: from-file\n");
    // The two variables cover different cases: the token has only an empty default beneath it,
    // while the password hides a value from the file. Saving must write the lower value in both.
    testing::ScopedEnv token("TELLAM_CONNECTOR_TOKEN", "env-token");
    testing::ScopedEnv password("TELLAM_DATABASE_MYSQL_PASSWORD", "env-password");
    EXPECT_EQ(cfg->GetString("database.mysql.password"), "env-password");
    ASSERT_TRUE(cfg->SaveGroup({{"print.enabled", true}}));
    auto keys = FileKeys(file());
    EXPECT_EQ(keys["database.mysql.password"], "from-file");
    EXPECT_EQ(keys["connector.token"], "");
    // Both variables hold values starting with "env-", so one search of the raw text finds either
    // of them under any key.
    EXPECT_THAT(Slurp(file()), Not(HasSubstr("env-")));
    // A value the program saves itself is written, even with its variable set.
    ASSERT_TRUE(cfg->SaveGroup({{"connector.token", std::string("saved-token")}}));
    EXPECT_EQ(FileKeys(file())["connector.token"], "saved-token");
    // OpenWith wrote this file in the Shared mode, so the save itself must leave it readable and
    // writable by its owner only.
    EXPECT_EQ(ModeOf(file()), 0600u);
}

TEST_F(ConfigTest, FailedRewriteKeepsFileAndTheValueInMemory) {
    auto cfg = OpenWith("print:\n  paperwidth: 80\n");
    const auto before = Slurp(file());
    platform::fs::SetWriteFaultForTesting(platform::fs::WriteFault::Rename);
    auto st = cfg->SaveGroup({{"print.paperWidth", int64_t{58}}});
    // The fault is cleared before any ASSERT can leave the test, so it cannot spoil later writes.
    platform::fs::SetWriteFaultForTesting(platform::fs::WriteFault::None);
    ASSERT_FALSE(st);
    EXPECT_THAT(st.error().Text(), HasSubstr("保存配置文件失败"));
    EXPECT_EQ(Slurp(file()), before);
    // Memory and disk now differ on purpose: the running program keeps 58 while the file still
    // says 80.
    EXPECT_EQ(cfg->GetInt("print.paperWidth"), 58);

    // A folder where the file belongs: the operator reads why in Chinese.
    std::filesystem::remove(file());
    // This makes config.yaml itself a folder with something inside, so the replacement fails for
    // real, without an injected fault.
    std::filesystem::create_directories(file() / "in-the-way");
    st = cfg->SaveGroup({{"print.paperWidth", int64_t{76}}});
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "保存配置文件失败: 替换文件失败: 目标是一个文件夹");
}

TEST_F(ConfigTest, TextsSurviveTheRoundTrip) {
    auto cfg = OpenWith("");
    // Each text would change if written as bare YAML: a line break and " #" which starts a
    // comment, a word that reads as a flag, outer blanks that get trimmed, a backslash that
    // quoting may need to escape, and "~" which means null.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"template.checkout", "{member} 消费 {amount}\n余额: {balance} #谢谢"},
        {"template.recharge", "true"},
        {"template.timesCardCheckout", "  leading and trailing  "},
        {"wechat.nameMatchRegex", "^(.*?)-\\d+$"},
        {"shortcut.boss", "~"},
    };
    for (const auto& [k, v] : texts) cfg->Set(k, v);
    ASSERT_TRUE(cfg->Save());
    // A second store reads only what reached the disk, so values still held by the first cannot
    // hide a loss.
    auto again = Config::Open(file());
    ASSERT_TRUE(again) << again.error().Text();
    for (const auto& [k, v] : texts) EXPECT_EQ((*again)->GetString(k), v) << k;
}

TEST_F(ConfigTest, ValuesThatDoNotFitTheirKindReadEmpty) {
    auto cfg = OpenWith(
        "print:\n  enabled: maybe\n  paperwidth: wide\n"
        "speech:\n  enabled: yes\n  onrecharge: 'off'\n"
        "database:\n  mysql:\n    connecttimeout: 5s\n    readtimeout: 1m30s\n    writetimeout: 30\n"
        "    connmaxlifetime: later\n"
        "shortcut:\n  menu:\n    OpenMember: Ctrl+M\n");
    EXPECT_FALSE(cfg->GetBool("print.enabled"));
    // A value that does not fit gives the empty value of its kind and does not fall back to the
    // default, which would be 58 here.
    EXPECT_EQ(cfg->GetInt("print.paperWidth"), 0);
    EXPECT_TRUE(cfg->GetBool("speech.enabled"));
    // The default is true, so false shows that the quoted word was understood as a flag.
    EXPECT_FALSE(cfg->GetBool("speech.onRecharge"));
    using std::chrono::seconds;
    EXPECT_EQ(cfg->GetDuration("database.mysql.connectTimeout"), seconds(5));
    // The units add up: one minute and thirty seconds make 90 seconds.
    EXPECT_EQ(cfg->GetDuration("database.mysql.readTimeout"), seconds(90));
    EXPECT_EQ(cfg->GetDuration("database.mysql.writeTimeout"), seconds(0));  // no unit
    EXPECT_EQ(cfg->GetDuration("database.mysql.connMaxLifetime"), seconds(0));
    // A mapping has no text form, so it reads as empty text, while GetStringMap below returns its
    // entries with folded names and unchanged values.
    EXPECT_EQ(cfg->GetString("shortcut.menu"), "");
    EXPECT_EQ(cfg->GetStringMap("shortcut.menu"), (Config::StringMap{{"openmember", "Ctrl+M"}}));
    EXPECT_TRUE(cfg->GetStringMap("print.printer").empty());
}

TEST_F(ConfigTest, MappingReadWholeAsTypedTree) {
    auto cfg = OpenWith("log:\n  Max_Size: 10\n  compress: true\n  name: app\n");
    EXPECT_TRUE(cfg->IsSet("log"));
    EXPECT_FALSE(cfg->IsSet("database.dsn"));
    auto tree = cfg->GetTree("log");
    ASSERT_TRUE(tree && *tree);
    // The values keep their kinds: 10 is a number and true a flag, not texts.
    EXPECT_EQ(**tree, (nlohmann::json{{"max_size", 10}, {"compress", true}, {"name", "app"}}));
    auto absent = cfg->GetTree("nothing.here");
    ASSERT_TRUE(absent);
    // The result has two levels. The outer one reports failure and the inner one absence, so a
    // missing mapping succeeds with nothing inside, while a plain number such as print.paperWidth
    // is an error.
    EXPECT_FALSE(*absent);
    EXPECT_FALSE(cfg->GetTree("print.paperWidth"));
}

TEST_F(ConfigTest, MappingSetWholeReplacesTheFileEntries) {
    auto cfg = OpenWith("shortcut:\n  global:\n    show: ctrl+alt+s\n    hide: ctrl+alt+h\n");
    EXPECT_EQ(cfg->GetString("shortcut.global.show"), "ctrl+alt+s");
    // Setting the mapping itself hides all its entries in the file, so hide disappears although
    // nobody removed it. Setting pos afterwards adds to the new mapping.
    cfg->Set("shortcut.global", Config::StringMap{{"Show", "ctrl+shift+s"}});
    EXPECT_EQ(cfg->GetString("shortcut.global.show"), "ctrl+shift+s");
    EXPECT_EQ(cfg->GetString("shortcut.global.hide"), "");
    cfg->Set("shortcut.global.pos", std::string("f2"));
    EXPECT_EQ(cfg->GetStringMap("shortcut.global"),
              (Config::StringMap{{"show", "ctrl+shift+s"}, {"pos", "f2"}}));
    ASSERT_TRUE(cfg->Save());
    auto keys = FileKeys(file());
    EXPECT_EQ(keys["shortcut.global.pos"], "f2");
    EXPECT_FALSE(keys.contains("shortcut.global.hide"));
    // A single entry set on its own joins the entries of the lower layers.
    auto other = OpenWith("shortcut:\n  menu:\n    a: x\n");
    other->Set("shortcut.menu.b", std::string("y"));
    EXPECT_EQ(other->GetStringMap("shortcut.menu"), (Config::StringMap{{"a", "x"}, {"b", "y"}}));
}

TEST_F(ConfigTest, ConcurrentSavesAndReadsLeaveWholeFiles) {
    auto cfg = OpenWith("");
    // The opened file was empty, and the file reader below would count it as bad because
    // database.use is missing.
    ASSERT_TRUE(cfg->Save());  // from here on every file read must show the whole set
    constexpr int kWriters = 4;
    constexpr int kRounds = 40;
    std::atomic<bool> done{false};
    std::atomic<int> bad_files{0};
    std::atomic<int> failed_saves{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            const std::string key = "legacy.writer" + std::to_string(w);
            for (int i = 1; i <= kRounds; ++i) {
                // Each writer has its own pair of keys, so no writer may overwrite another's.
                // Failures are counted here and checked after the threads are joined.
                if (!cfg->SaveGroup({{key + ".round", int64_t{i}}, {key + ".enabled", i % 2 == 0}})) ++failed_saves;
            }
        });
    }
    threads.emplace_back([&] {
        while (!done) {
            // Settings are read while they are being saved.
            (void)cfg->GetBool("print.enabled");
            (void)cfg->GetInt("legacy.writer0.round");
            (void)cfg->GetStringMap("legacy");
        }
    });
    threads.emplace_back([&] {
        while (!done) {
            try {
                // This bypasses the store and reads the disk directly, so each replacement must
                // show either the complete old file or the complete new one. A missing or partial
                // file throws or lacks the key, and is counted.
                auto root = YAML::LoadFile(file().string());
                if (root["database"]["use"].as<std::string>() != "sqlite") ++bad_files;
            } catch (const std::exception&) {
                ++bad_files;
            }
        }
    });
    // The writers hold the first four places and are joined first. The readers loop until done is
    // set, so joining them before that would wait forever.
    for (int w = 0; w < kWriters; ++w) threads[w].join();
    done = true;
    for (size_t i = kWriters; i < threads.size(); ++i) threads[i].join();
    EXPECT_EQ(failed_saves, 0);
    EXPECT_EQ(bad_files, 0);
    auto keys = FileKeys(file());
    for (int w = 0; w < kWriters; ++w) {
        // The last round of every writer must survive the others' saves: a save built from an
        // outdated copy could leave a number below 40.
        EXPECT_EQ(keys["legacy.writer" + std::to_string(w) + ".round"], std::to_string(kRounds));
    }
    size_t entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir_.path())) ++entries;
    EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

TEST_F(ConfigTest, FirstStartFileIsTheKnownText) {
    testing::ScopedDataDir data;
    ASSERT_TRUE(New());
    std::string want = R"(aftersale:
  cancelwindowhours: 24
  refundwindowhours: 48
backup:
  autodir: ""
connector:
  enabled: false
  port: 17832
  token: ""
database:
  sqlite:
    cachesizemb: 64
  use: sqlite
mobile:
  enabled: false
  port: 17833
pos:
  giftitemenabled: false
  itemorderbyhabit: false
  layout: standard
print:
  enabled: false
  oncheckout: true
  onrecharge: true
  paperwidth: 58
  printer: ""
printjob:
  maxfilesizemb: 200
  maxpages: 5000
  officeengine: auto
  officetimeoutseconds: 60
  pagewellpath: ""
  sumatrapath: ""
  timeoutseconds: 120
reminder:
  timescard:
    advancedays: 7
    enabled: true
shortcut:
  boss: ""
  checkout: ctrl+enter
  global: {}
  menu: {}
speech:
  enabled: false
  oncheckout: true
  onrecharge: true
  rate: 0
  voice: ""
  volume: 100
startup:
  autostart: true
  autostartminimize: true
template:
  checkout: ""
  recharge: ""
  timescardcheckout: ""
ui:
  layoutmode: top
updater:
  autocheck: true
  url: https://@HOST@/tellam/stable.json
wechat:
  autoopenpos: false
  namematchregex: ""
  namereplacetemplate: ""
  opentarget: pos
)";
    // The host comes from the build, so the text holds a placeholder of 6 characters that is
    // swapped here. Everything else is compared byte for byte, including key order, quoting and
    // the final line break.
    want.replace(want.find("@HOST@"), 6, build::kUpdateHost);
    EXPECT_EQ(*platform::fs::ReadFile(data.data_dir() / "config.yaml"), want);
}

TEST_F(ConfigTest, EveryTableKeyReadsThroughItsTypedKey) {
    testing::ScopedDataDir data;
    auto cfg = New();
    ASSERT_TRUE(cfg);
    const auto written = FileKeys(data.data_dir() / "config.yaml");
    for (const auto& entry : kAllKeys) {
        std::string folded(entry.path);
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Optional settings must be absent from the file, and written ones present even when
        // empty: shortcut.menu is found only because FlattenYaml keeps empty mappings.
        EXPECT_EQ(written.contains(folded), entry.written) << entry.path;
        EXPECT_EQ((*cfg)->IsSet(entry.path), entry.written) << entry.path;
    }
    EXPECT_EQ((*cfg)->Get(keys::SpeechVolume), 100);
    EXPECT_EQ((*cfg)->Get(keys::WechatOpenTarget), "pos");
    EXPECT_TRUE((*cfg)->Get(keys::StartupAutostart));
    EXPECT_TRUE((*cfg)->Get(keys::ShortcutMenu).empty());
    // An optional setting has no default, so it reads as the zero of its kind.
    EXPECT_EQ((*cfg)->Get(keys::DatabaseMySQLConnectTimeout), std::chrono::nanoseconds(0));
    (*cfg)->Set(keys::SpeechRate, 3);
    ASSERT_TRUE((*cfg)->SaveGroup({{keys::PrintPaperWidth, 80}, {keys::PrintPrinter, "counter"}}));
    // The rate was set before the group was saved and is not part of it, so SaveGroup must leave
    // earlier changes in place.
    EXPECT_EQ((*cfg)->Get(keys::SpeechRate), 3);
    EXPECT_EQ((*cfg)->Get(keys::PrintPaperWidth), 80);
    EXPECT_EQ((*cfg)->GetString("print.printer"), "counter");
}

}  // namespace
}  // namespace tellam::infra::config
