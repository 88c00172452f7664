// The failures of the connector section that the running program cannot be
// made to show: a key that cannot be made, a settings file that cannot be
// written, a call cancelled or made before the window shell is up.
#include "controller/connector/connector_controller.h"

#include <gtest/gtest.h>

#include <stop_token>

#include "base/context.h"
#include "infra/config/keys.h"
#include "testing/controller_stack.h"
#include "testing/scripted_dialogs.h"
#include "testing/temp_config.h"

namespace tellam::controller {
namespace {

namespace keys = infra::config::keys;
using testing::Engine;

// Builds a real settings service and controller over a temporary configuration, logged in as
// account 1, and runs each test once per engine. The shell side is held back: appReady answers
// false and no clipboard function is set.
class ConnectorControllerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (!s_.Open(GetParam())) return;
        s_.LogIn(1);
        // The null argument leaves the manager without a reader. Applying switched-on settings
        // would then leave an error code in its status, so an empty code tells the tests that
        // nothing was applied.
        manager_ = infra::connector::New(s_.log, nullptr);
        auto settings = service::NewConnectorSettingsService(
            {cfg_.cfg, manager_, s_.log, [this]() -> Result<std::string> {
                 // The flag is read whenever a key is asked for, so a test can set it after SetUp
                 // has built the service.
                 if (failKeys_) return Fail(Error::Wrap("生成连接密钥失败", Error::New("随机数来源不可用")));
                 return infra::connector::GenerateToken();
             }});
        ConnectorController::Deps d;
        d.settings = settings;
        d.guard = s_.guard;
        d.validator = s_.validator;
        d.log = s_.log;
        d.dialogs = dialogs_;
        d.appReady = [] { return false; };
        ctl_ = NewConnector(std::move(d));
    }

    testing::ControllerStack s_;
    testing::TempConfig cfg_;
    std::shared_ptr<infra::connector::Manager> manager_;
    std::shared_ptr<testing::ScriptedDialogs> dialogs_ = std::make_shared<testing::ScriptedDialogs>();
    std::shared_ptr<ConnectorController> ctl_;
    bool failKeys_ = false;
};

TEST_P(ConnectorControllerTest, AKeyThatCannotBeMadeLeavesTheSettingsAsTheyWere) {
    failKeys_ = true;
    // No key is stored yet, so this save has to make one, and it fails before the switch or port
    // 18000 is written. The checks below still find the section off, port 17832 and an empty key.
    auto saved = ctl_->SaveConnectorSettings({}, {true, 18000});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().Text(), "生成连接密钥失败: 随机数来源不可用");
    EXPECT_FALSE(ctl_->RegenerateConnectorToken({}));
    EXPECT_FALSE(cfg_.cfg->Get(keys::ConnectorEnabled));
    EXPECT_EQ(cfg_.cfg->Get(keys::ConnectorPort), 17832);
    EXPECT_EQ(cfg_.cfg->Get(keys::ConnectorToken), "");
    EXPECT_EQ(manager_->Status().ErrorCode, "") << "nothing was applied";
}

TEST_P(ConnectorControllerTest, AFailedWriteIsReturnedAndTheEndpointIsNotReapplied) {
    // The first save makes a key even though the section stays switched off. It is kept to show
    // later that the failed regeneration did not replace it.
    const std::string key = ctl_->SaveConnectorSettings({}, {false, 18000})->Token;
    // Writes fail from here on, so port 18001 must show up neither in the settings nor in the
    // manager.
    cfg_.FailWrites();
    EXPECT_FALSE(ctl_->SaveConnectorSettings({}, {true, 18001}));
    EXPECT_FALSE(ctl_->RegenerateConnectorToken({}));
    // What the section shows is what was stored and applied last.
    auto shown = ctl_->GetConnectorSettings({});
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->Enabled);
    EXPECT_EQ(shown->Port, 18000);
    EXPECT_EQ(shown->Token, key);
    // Applied, the switched-on settings would have stopped at the missing
    // reader ("not_ready").
    EXPECT_EQ(manager_->Status().ErrorCode, "");
}

TEST_P(ConnectorControllerTest, ACancelledCallOrAMissingShellChangesNothing) {
    std::stop_source cancelled;
    cancelled.request_stop();
    // Account 1 passes the guard and the request is valid, so the stop token is what ends these
    // calls.
    EXPECT_TRUE(ctl_->GetConnectorSettings(cancelled.get_token()).error().Is(base::ErrCanceled));
    EXPECT_TRUE(ctl_->SaveConnectorSettings(cancelled.get_token(), {true, 18000}).error().Is(base::ErrCanceled));
    EXPECT_TRUE(ctl_->RegenerateConnectorToken(cancelled.get_token()).error().Is(base::ErrCanceled));
    // Both the save and the regeneration would have stored a key, so an empty one shows that
    // neither got that far.
    EXPECT_EQ(cfg_.cfg->Get(keys::ConnectorToken), "");

    // An empty stop token never reports a stop, so this refusal comes from appReady, and no dialog
    // was asked for.
    auto skill = ctl_->DownloadSkill({});
    ASSERT_FALSE(skill);
    EXPECT_EQ(skill.error().Text(), "应用尚未就绪");
    EXPECT_TRUE(dialogs_->asked.empty());
    EXPECT_EQ(ctl_->CopyText("x").error().Text(), "应用尚未就绪");
}

TEST_P(ConnectorControllerTest, AnAccountDemotedSinceItsLoginIsRefused) {
    const uint64_t id = s_.AddAccount("manager1", "manager");
    s_.LogIn(id);
    EXPECT_TRUE(ctl_->GetConnectorSettings({}));
    // Changes the role in the table and leaves the session alone. The refusal that follows shows
    // that the guard goes by the stored account and not by the role held at login.
    ASSERT_TRUE(s_.tdb.db->Exec("UPDATE admins SET role = 'cashier' WHERE id = ?", {id}));
    EXPECT_EQ(ctl_->GetConnectorSettings({}).error().Text(), "权限拒绝");
}

TL_INSTANTIATE_FOR_ENGINES(ConnectorControllerTest);

}  // namespace
}  // namespace tellam::controller
