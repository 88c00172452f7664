/*
 * Tests the connector's access check at three depths: called directly for several accounts,
 * through a running connector with a client calling a tool, and with a guard whose account read is
 * made to fail. The first two change the stored account after login, so the session is older than
 * the row. The last needs no database, since its guard takes the account from a lambda.
 */
#include "controller/connector/connector_access.h"

#include <gtest/gtest.h>

#include "infra/connector/manager.h"
#include "platform/sql/errors.h"
#include "testing/connector_probe.h"
#include "testing/controller_stack.h"
#include "testing/mcp_client.h"

namespace tellam::controller {
namespace {

using testing::Engine;

class ConnectorAccessTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (!s_.Open(GetParam())) return;
    }

    testing::ControllerStack s_;
};

TEST_P(ConnectorAccessTest, OnlyAnActiveManagerOrAccountOneAsStoredNowPasses) {
    const uint64_t manager = s_.AddAccount("manager1", "manager");
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    const uint64_t inactive = s_.AddAccount("manager3", "manager");
    const uint64_t deleted = s_.AddAccount("manager4", "manager");
    const auto access = NewConnectorAccess(s_.guard);

    // Nobody is logged in yet, so this is the login text and not the one about managers.
    auto st = access();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "请先登录禾岚会员管理系统后再使用 AI 连接器");

    struct Case {
        uint64_t id;
        bool allowed;
    };
    const Case cases[] = {{1, true}, {manager, true}, {cashier, false}, {inactive, false}, {deleted, false}};
    for (const Case& c : cases) {
        s_.LogIn(c.id);
        // The change is made after LogIn, which leaves a session that was valid when it began;
        // access must be lost all the same.
        if (c.id == inactive) {
            ASSERT_TRUE(s_.admins->UpdateStatus(inactive, model::AdminStatus(model::AdminStatus::kInactive), 1));
        }
        if (c.id == deleted) {
            ASSERT_TRUE(s_.admins->Delete(deleted, 1));
        }
        st = access();
        EXPECT_EQ(st.has_value(), c.allowed) << c.id;
        if (!c.allowed) {
            EXPECT_EQ(st.error().Text(), "请使用店长或超管账号登录后使用 AI 连接器") << c.id;
        }
    }
}

TEST_P(ConnectorAccessTest, ADemotedManagerLosesTheToolsWithTheNextCall) {
    const uint64_t manager = s_.AddAccount("manager1", "manager");
    s_.LogIn(manager);
    testing::ConnectorProbe probe;
    probe.access = NewConnectorAccess(s_.guard);
    ASSERT_TRUE(probe.Start());
    testing::McpClient client(probe.port, probe.key);
    // The default of true makes an answer without the isError field count as a failure.
    EXPECT_FALSE(client.CallTool("probe_members").value("isError", true));

    ASSERT_TRUE(s_.admins->UpdateRole(manager, model::Role(model::Role::kCashier), 1));
    EXPECT_EQ(client.CallToolError("probe_members"), "请使用店长或超管账号登录后使用 AI 连接器");
    // Still 1 after two tool calls: the refused one was stopped before it reached the reader.
    EXPECT_EQ(probe.reader->calls, 1);
}

TEST(ConnectorAccess, AFailedAccountReadGoesThroughTheReadMapping) {
    testing::ScopedDataDir data;
    auto log = infra::logger::NewDiscard();
    auto session = std::make_shared<infra::session::SessionManager>(log, data.data_dir() / "session.json");
    ASSERT_TRUE(session->Set({7, "m", "", "manager", std::chrono::system_clock::now()}));
    Error failure = platform::sql::ErrBusy;
    // The lambda holds failure by reference, so assigning a new error below changes what the same
    // guard and access check meet on the next call.
    auto guard = std::make_shared<Guard>(session, [&](uint64_t) -> Result<model::Admin> { return Fail(failure); });
    const auto access = NewConnectorAccess(guard);
    EXPECT_EQ(access().error().Text(), "数据库忙，请稍后重试");
    // A busy database keeps its own text, but this error is replaced by the general retry message,
    // and neither its text nor its detail is shown.
    failure = Error::WithDetail("数据库操作失败", "connection refused");
    EXPECT_EQ(access().error().Text(), "无法确认当前登录的账号，请稍后重试");
}

TL_INSTANTIATE_FOR_ENGINES(ConnectorAccessTest);

}  // namespace
}  // namespace tellam::controller
