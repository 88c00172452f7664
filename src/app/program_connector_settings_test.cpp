// The AI connector's settings section in the running program, called as the
// settings page calls it: the key made, kept and renewed, the endpoint
// following every save, and the skill written where the dialog points.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <yaml-cpp/yaml.h>
#include <zip.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tellam/build_info.h"
#include "tellam/seed_config.h"
#include "testing/free_port.h"
#include "testing/program_process.h"
#include "testing/raw_http.h"
#include "testing/temp_dir.h"

namespace tellam::app {
namespace {

using json = nlohmann::json;
using testing::BridgedProgram;

// The status the endpoint answers a ping with under `key`; 0 when nothing
// listens.
int PingStatus(int port, const std::string& key) {
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // Each call opens a connection of its own, so the result tells the endpoint's state now and
    // not that of an earlier connection.
    testing::RawClient c(port);
    if (!c.Connected()) return 0;
    if (!c.Send("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nAuthorization: Bearer " + key +
                "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(ping.size()) + "\r\n\r\n" +
                ping)) {
        return 0;
    }
    auto a = c.Read();
    // A connection that is accepted but gives no readable answer also counts as 0, so 0 means no
    // HTTP status was received.
    return a ? a->status : 0;
}

// Reads the file on disk afresh at each call, so a test can compare what was stored with what the
// program answers. A missing connector section or token gives an empty string.
std::string StoredKey(BridgedProgram& p) {
    YAML::Node cfg = YAML::Load(p.Process().DataFile("config.yaml"));
    return cfg["connector"]["token"].as<std::string>("");
}

// Hands the program the answers its next file dialogs are to give, so it must be called before the
// action that opens the dialog. The assertions end only this helper on failure, not the test that
// called it.
void AnswerDialogs(BridgedProgram& p, json answers) {
    httplib::Client client(p.Url());
    auto r = client.Post("/bridge/test/dialogs", {{"Authorization", "Bearer " + p.Token()}},
                         json{{"answers", std::move(answers)}}.dump(), "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
}

// Lists the names in the order the archive holds them, so comparing the result with a fixed list
// checks the order as well. A file that cannot be opened records a failure and gives an empty
// list.
std::vector<std::string> ZipEntries(const std::filesystem::path& path) {
    std::vector<std::string> out;
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (z == nullptr) {
        ADD_FAILURE() << "not a zip archive: " << path;
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) out.emplace_back(zip_get_name(z, zip_uint64_t(i), 0));
    // Closes the archive without writing anything back; it was only read.
    zip_discard(z);
    return out;
}

// Starts the program with its connector left at the defaults, unlike the fixtures that start it
// already serving, so each test switches it on through Save. The --test-dialogs switch goes with
// AnswerDialogs.
class ProgramConnectorSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(p_.Start({"--test-dialogs"}));
        p_.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    }

    // Returns the settings as the save answers them, so a test can read the key, the running state
    // and any error without a second call.
    json Save(bool enabled, int port) {
        return p_.Ok("Connector", "SaveConnectorSettings", json::array({{{"enabled", enabled}, {"port", port}}}));
    }

    const int port_ = testing::FreeLoopbackPort();
    BridgedProgram p_;
};

TEST_F(ProgramConnectorSettings, OnlyAccountOneAndManagersReachTheSection) {
    // Both accounts have to be made now, while the first administrator is still logged in.
    p_.Ok("Admin", "Create", json::array({{{"username", "cashier1"}, {"password", "secret1"}, {"role", "cashier"}}}));
    p_.Ok("Admin", "Create", json::array({{{"username", "manager1"}, {"password", "secret1"}, {"role", "manager"}}}));
    // The arguments are valid in themselves (17832 lies within 1024-65535), so a refusal can only
    // come from the check on who is calling.
    const std::vector<std::pair<std::string, json>> calls = {
        {"GetConnectorSettings", json::array()},
        {"SaveConnectorSettings", json::array({{{"enabled", false}, {"port", 17832}}})},
        {"RegenerateConnectorToken", json::array()},
        {"DownloadSkill", json::array()},
        {"CopyText", json::array({"x"})},
    };
    p_.Ok("Admin", "Login", json::array({{{"username", "cashier1"}, {"password", "secret1"}}}));
    for (const auto& [method, args] : calls)
        EXPECT_EQ(p_.Err("Connector", method, args)["message"], "权限拒绝") << method;
    // Without a login the same calls give a different message from the one for a role that lacks
    // the right.
    p_.Ok("Admin", "Logout");
    for (const auto& [method, args] : calls)
        EXPECT_EQ(p_.Err("Connector", method, args)["message"], "未登录") << method;
    // A save or a renewal that got through would have stored a key, so an empty one shows that the
    // refused calls had no effect.
    EXPECT_EQ(StoredKey(p_), "") << "nothing was saved";

    p_.Ok("Admin", "Login", json::array({{{"username", "manager1"}, {"password", "secret1"}}}));
    EXPECT_EQ(p_.Ok("Connector", "GetConnectorSettings")["endpoint"], "http://127.0.0.1:17832/mcp");
}

TEST_F(ProgramConnectorSettings, ASaveMakesTheKeyOnceAndTheEndpointFollowsEverySave) {
    // The whole object is compared, so an added or missing field fails too. While there is no key,
    // endpointWithKey is empty instead of ending in a bare ?key=.
    const json before = p_.Ok("Connector", "GetConnectorSettings");
    EXPECT_EQ(before, json({{"enabled", false},
                            {"port", 17832},
                            {"token", ""},
                            {"running", false},
                            {"endpoint", "http://127.0.0.1:17832/mcp"},
                            {"endpointWithKey", ""},
                            {"errorCode", ""},
                            {"lastError", ""}}));

    // Switched off, the save still makes the key, and later saves keep it.
    const std::string key = Save(false, port_)["token"];
    // The length counts the three characters of the tl_ prefix, which leaves 43 for the rest.
    EXPECT_EQ(key.size(), 46u);
    EXPECT_TRUE(key.starts_with("tl_")) << key;
    EXPECT_EQ(StoredKey(p_), key);
    EXPECT_EQ(PingStatus(port_, key), 0) << "switched off";

    const json on = Save(true, port_);
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(port_) + "/mcp";
    // The key made while switched off is the one that now opens the endpoint; switching on makes
    // no new one.
    EXPECT_EQ(on["token"], key);
    EXPECT_EQ(on["running"], true);
    EXPECT_EQ(on["endpoint"], endpoint);
    EXPECT_EQ(on["endpointWithKey"], endpoint + "?key=" + key);
    EXPECT_EQ(PingStatus(port_, key), 200);

    // A port outside 1024-65535 is refused at the field and changes nothing.
    const json refused =
        p_.Err("Connector", "SaveConnectorSettings", json::array({{{"enabled", true}, {"port", 80}}}));
    // Port 80 is below 1024. The one error is for the port, as the enabled flag is valid.
    ASSERT_EQ(refused["cause"]["errors"].size(), 1u) << refused.dump();
    EXPECT_EQ(refused["cause"]["errors"][0]["field"], "port");
    EXPECT_EQ(p_.Ok("Connector", "GetConnectorSettings")["port"], port_);

    // The renewal keeps the endpoint on its port; the old key is refused
    // from the next request on.
    const json renewed = p_.Ok("Connector", "RegenerateConnectorToken");
    // Taken from the renewal's own answer, then compared with the file and tried on the endpoint,
    // so all three must agree.
    const std::string fresh = renewed["token"];
    EXPECT_NE(fresh, key);
    EXPECT_EQ(renewed["running"], true);
    EXPECT_EQ(StoredKey(p_), fresh);
    // Both keys are tried on the same port: 401 shows the endpoint still listens and refuses the
    // old key, where 0 would mean that it had gone.
    EXPECT_EQ(PingStatus(port_, key), 401);
    EXPECT_EQ(PingStatus(port_, fresh), 200);

    EXPECT_EQ(Save(false, port_)["running"], false);
    EXPECT_EQ(PingStatus(port_, fresh), 0);
    // Searched last, after the key has been stored, used for a ping and switched off, so the log
    // covers its whole use.
    EXPECT_EQ(p_.Process().DataFile("logs/app.log").find(fresh), std::string::npos) << "the key stays out of the log";
    // The renewal itself is logged, by its message and without the key.
    const auto messages = p_.Process().LogMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "连接器密钥已重新生成"), messages.end());
}

TEST_F(ProgramConnectorSettings, APortHeldByAnotherProgramIsStoredAndReportedNotFailed) {
    // A plain listening socket plays the other program. It sits on the loopback address, where the
    // connector wants to listen.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port_));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 1), 0);

    // The socket stays open until the save has answered, so the program is sure to find the port
    // taken. Save expects success: the taken port is reported in the answer's fields, not as an
    // error.
    const json held = Save(true, port_);
    ::close(fd);
    EXPECT_EQ(held["running"], false);
    EXPECT_EQ(held["errorCode"], "port_in_use");
    EXPECT_EQ(held["lastError"], "端口 " + std::to_string(port_) + " 已被其他程序占用，请更换端口或关闭占用该端口的程序");
    // The wanted port is kept although nothing could listen on it.
    EXPECT_EQ(held["port"], port_);
}

TEST_F(ProgramConnectorSettings, RacingSavesAndRenewalsLeaveTheStoredKeyInForce) {
    Save(true, port_);
    std::vector<std::future<void>> calls;
    // Twenty calls, ten renewals on the even numbers and ten saves on the odd ones. The async
    // policy gives each a thread of its own; the default policy could put them off until get and
    // run them one after another.
    for (int i = 0; i < 20; ++i) {
        calls.push_back(std::async(std::launch::async, [this, i] {
            if (i % 2 == 0) {
                p_.Ok("Connector", "RegenerateConnectorToken");
            } else {
                Save(true, port_);
            }
        }));
    }
    // Waits for every call and passes on an exception thrown in its thread, so the checks below
    // see a settled state.
    for (auto& c : calls) c.get();

    // Which renewal came last is not known, so no particular key is expected. What must hold is
    // that the file, the settings and the running endpoint agree; a save that wrote back a key it
    // had read before a renewal would break this.
    const std::string stored = StoredKey(p_);
    EXPECT_EQ(p_.Ok("Connector", "GetConnectorSettings")["token"], stored);
    EXPECT_EQ(PingStatus(port_, stored), 200);
}

TEST_F(ProgramConnectorSettings, TheSkillIsWrittenWhereTheDialogPoints) {
    testing::TempDir dir;
    // Kept in the order the archive lists its entries, since the vectors are compared element by
    // element.
    const std::vector<std::string> seven = {
        "tellam-member/SKILL.md",
        "tellam-member/references/help.md",
        "tellam-member/references/metrics.md",
        "tellam-member/references/playbooks.md",
        "tellam-member/references/scripts.md",
        "tellam-member/references/tools.md",
        "tellam-member/scripts/export_xlsx.py",
    };
    struct Case {
        std::string chosen;
        std::string written;
    };
    // A name without the extension gets .zip added, so 技能包 becomes 技能包.zip. One that already ends
    // in it, in capitals too, is kept, so 大写.ZIP does not become 大写.ZIP.zip.
    const std::vector<Case> cases = {
        {"技能包", "技能包.zip"},
        {"大写.ZIP", "大写.ZIP"},
    };
    for (const Case& c : cases) {
        AnswerDialogs(p_, json::array({{{"path", (dir.path() / c.chosen).string()}}}));
        const json r = p_.Ok("Connector", "DownloadSkill");
        const auto written = dir.path() / c.written;
        EXPECT_EQ(r, json({{"canceled", false}, {"path", written.string()}}));
        EXPECT_EQ(ZipEntries(written), seven) << c.chosen;
    }

    // Cancelling is a successful call with an empty path, not an error.
    AnswerDialogs(p_, json::array({{{"cancel", true}}}));
    EXPECT_EQ(p_.Ok("Connector", "DownloadSkill"), json({{"canceled", true}, {"path", ""}}));

    // The dialog was asked with the suggested name of this version.
    httplib::Client client(p_.Url());
    auto state = client.Get("/bridge/test/dialogs", {{"Authorization", "Bearer " + p_.Token()}});
    ASSERT_TRUE(state);
    // The last dialog asked for is the cancelled one; the earlier ones came from the cases above.
    const json asked = json::parse(state->body)["asked"].back();
    EXPECT_EQ(asked["kind"], "save");
    EXPECT_EQ(asked["title"], "选择技能压缩包保存位置");
    EXPECT_EQ(asked["fileName"], std::string("禾岚会员管理技能-") + build::kVersion + ".zip");

    // A folder in the way of the file is a failed write, said so.
    std::filesystem::create_directory(dir.path() / "占用.zip");
    // The name already ends in .zip, so the write goes to exactly this path and meets the
    // directory.
    AnswerDialogs(p_, json::array({{{"path", (dir.path() / "占用.zip").string()}}}));
    const std::string message = p_.Err("Connector", "DownloadSkill")["message"];
    // Only the start of the message is fixed; the reason after the colon is left open.
    EXPECT_TRUE(message.starts_with("保存技能文件失败: ")) << message;
}

// Stands outside the fixture because the variable must be set before the program starts, and the
// fixture starts it in SetUp. 99999 is above 65535, so the settings show 17832 in its place.
TEST(ProgramConnectorSettingsPort, AStoredPortOutsideTheRangeShowsTheDefaultWithAWarning) {
    testing::ScopedEnv port{"TELLAM_CONNECTOR_PORT", "99999"};
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    EXPECT_EQ(p.Ok("Connector", "GetConnectorSettings")["port"], 17832);
    ASSERT_TRUE(p.Process().WaitForLog("连接器端口配置非法，按默认端口处理"));
}

}  // namespace
}  // namespace tellam::app
