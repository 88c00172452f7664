// Every paged list answers a page number from a request, whatever it is:
// far past the end gives no rows (never the first page again), the total
// stays the count of matching rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/clock.h"
#include "model/employee.h"
#include "model/record_store.h"
#include "repository/admin/admin_repository.h"
#include "repository/bill/bill_repository.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/member/member_repository.h"
#include "repository/staff/employee_repository.h"
#include "testing/bill_rows.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

// The largest page number a request can carry in the signed 64-bit field.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

struct Window {
    size_t rows = 0;
    int64_t total = 0;
    // Comparing rows and total together lets one expectation check both halves of a page.
    bool operator==(const Window&) const = default;
};

class PagedListsTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so this one
        // has to check before it inserts anything.
        if (!Ready()) return;
        // The member comes first because the bill below needs its id.
        const uint64_t member = testing::InsertMemberWithBalance(*tdb_.db, "13800000001", 1000);
        testing::InsertItem(*tdb_.db, "洗车", 4000, 3800);
        model::Employee e;
        e.Name = "小王";
        e.Status = model::EmployeeStatus(model::EmployeeStatus::kActive);
        ASSERT_TRUE(model::Insert(*tdb_.db, e, clock_.Now()));
        testing::InsertPaidBill(*tdb_.db, member, 500, 0, clock_.Now());
    }

    // The rows of page `page` (20 a page) of each list and its total.
    std::vector<std::pair<std::string, std::function<Window(int64_t)>>> Lists() {
        auto db = tdb_.db;
        return {
            {"members", Pages<MemberQuery>(NewMemberRepository(db, clock_))},
            {"employees", Pages<EmployeeQuery>(NewEmployeeRepository(db, clock_))},
            {"accounts", Pages<AdminQuery>(NewAdminRepository(db, clock_))},
            {"consume items", Pages<ConsumeItemQuery>(NewConsumeItemRepository(db, clock_))},
            {"bills", Pages<BillQuery>(NewBillRepository(db, clock_))},
        };
    }

    template <class Query, class Repo>
    static std::function<Window(int64_t)> Pages(std::shared_ptr<Repo> repo) {
        // The lambda holds the shared pointer by value, which keeps the repository alive for as
        // long as the returned function.
        return [repo](int64_t page) {
            Query q;
            q.Page = page;
            q.PageSize = 20;
            auto p = repo->List(q);
            EXPECT_TRUE(p) << p.error().Text();
            return p ? Window{p->Rows.size(), p->Total} : Window{};
        };
    }

    base::FakeClock clock_{std::chrono::system_clock::now()};
};

TEST_P(PagedListsTest, APageFarPastTheEndIsEmpty) {
    for (const auto& [name, list] : Lists()) {
        const Window first = list(1);
        // An empty first page would let the checks below pass without proving anything.
        ASSERT_GE(first.rows, 1u) << name;
        // Page 2 is past the end because each list holds fewer than 21 rows. For kMax / 20 + 2 the
        // offset is (kMax / 20 + 1) * 20, which exceeds kMax by 13, making it the first page whose
        // offset overflows. Plain wrapping arithmetic would turn the offsets of kMax / 2 and kMax
        // into -40.
        for (const int64_t page : {int64_t{2}, kMax / 20 + 2, kMax / 2, kMax - 1, kMax}) {
            EXPECT_EQ(list(page), (Window{0, first.total})) << name << " page " << page;
        }
    }
}

TL_INSTANTIATE_FOR_ENGINES(PagedListsTest);

}  // namespace
}  // namespace tellam::repository
