/*
 * Checks that EnsureMember keeps a missing member apart from a read that failed. The fixture
 * creates one member through the real member service on a migrated database and gives the reader
 * that same service. One test then deletes the member and expects one and the same error for every
 * id that leads nowhere, while the other drops the table and expects a different error to come
 * through.
 */
#include "service/connector/connector_reader.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "service/member/member_service.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

namespace connector = infra::connector;

class ConnectorReaderTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        auto levels = repository::NewMemberLevelRepository(tdb_.db, base::SystemClock());
        members_ = NewMemberService(repository::NewMemberRepository(tdb_.db, base::SystemClock()), levels,
                                    repository::NewBillRepository(tdb_.db, base::SystemClock()), base::SystemClock());
        // Only the member service is filled in, so tests on this fixture can only call reader
        // methods that need nothing else.
        ConnectorServices s;
        s.members = members_;
        reader_ = NewConnectorReader(std::move(s));
        auto level = levels->List();
        // The member below needs a level id, and front() needs a list that is not empty. The level
        // comes from the migrated database, as nothing here inserts one.
        ASSERT_TRUE(level && !level->empty());
        MemberCreateRequest in;
        in.Nickname = "张三";
        in.Phone = "13912345678";
        in.LevelID = level->front().ID;
        auto m = members_->Create(in, 1);
        ASSERT_TRUE(m) << m.error().Text();
        memberID_ = m->ID;
    }

    std::shared_ptr<MemberService> members_;
    std::shared_ptr<ConnectorReader> reader_;
    uint64_t memberID_ = 0;
};

TEST_P(ConnectorReaderTest, EnsureMemberPassesAFoundMemberAndNamesEveryMissingOneAlike) {
    if (!Ready()) return;
    EXPECT_TRUE(reader_->EnsureMember(memberID_));
    ASSERT_TRUE(members_->Delete(memberID_));
    // Zero, a deleted id and an id never given out. If the member got id 1, these are 0, 1 and
    // 1001.
    for (uint64_t id : {uint64_t{0}, memberID_, memberID_ + 1000}) {
        auto st = reader_->EnsureMember(id);
        ASSERT_FALSE(st) << id;
        EXPECT_TRUE(st.error().Is(connector::ErrMemberNotFound)) << id << ": " << st.error().Text();
    }
}

TEST_P(ConnectorReaderTest, EnsureMemberPassesADatabaseFailureOnUnchanged) {
    if (!Ready()) return;
    // Id 0 is decided without a read, so it still answers after the table is gone.
    ASSERT_TRUE(tdb_.db->Exec("DROP TABLE `members`"));
    auto gone = reader_->EnsureMember(0);
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().Is(connector::ErrMemberNotFound));
    // A real id does need the table, so here the read itself fails.
    auto st = reader_->EnsureMember(memberID_);
    ASSERT_FALSE(st);
    EXPECT_FALSE(st.error().Is(connector::ErrMemberNotFound)) << st.error().Text();
    // The unqualified name is the service's own error, distinct from the connector's above. A
    // failed read may turn into neither of them.
    EXPECT_FALSE(st.error().Is(ErrMemberNotFound)) << st.error().Text();
}

TL_INSTANTIATE_FOR_ENGINES(ConnectorReaderTest);

}  // namespace
}  // namespace tellam::service
