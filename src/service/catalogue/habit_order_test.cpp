#include "service/catalogue/habit_order.h"

#include <gtest/gtest.h>

namespace tellam::service {
namespace {

struct Line {
    uint64_t id;
    std::string name;
    int64_t quantity;
    std::string source = "";
};

model::Bill Bill(std::vector<Line> lines) {
    model::Bill b;
    for (const auto& l : lines) {
        model::BillItem item;
        item.ConsumeItemID = l.id;
        item.ItemName = l.name;
        item.Quantity = l.quantity;
        item.SourceType = model::BillItemSource(l.source);
        b.Items.push_back(item);
    }
    return b;
}

// The catalogue A to E, ids 1 to 5 in this order.
const std::vector<uint64_t> kCatalogue{1, 2, 3, 4, 5};
const std::unordered_set<uint64_t> kEnabled{1, 2, 3, 4, 5};
const std::unordered_map<std::string, uint64_t> kByName{{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}};

std::vector<uint64_t> Rank(const std::vector<model::Bill>& bills) {
    return rankConsumeItemsByHabit(kCatalogue, kEnabled, kByName, bills);
}

TEST(HabitOrder, TheWeightedExampleRanksADC) {
    // Scores: A 3×2 + 2×1 = 8, D 2×3 = 6, C 3×1 + 1×1 (matched by name) = 4.
    EXPECT_EQ(Rank({Bill({{3, "C", 1}, {1, "A", 2}}), Bill({{1, "A", 1}, {4, "D", 3}}), Bill({{0, "C", 1}})}),
              (std::vector<uint64_t>{1, 4, 3, 2, 5}));
}

TEST(HabitOrder, TiesGoToMoreBillsThenTheNewerBillThenTheCatalogue) {
    struct Case {
        const char* name;
        std::vector<model::Bill> bills;
        std::vector<uint64_t> order;
    };
    const std::vector<Case> cases{
        // E and B score 3 each; E is in two bills, B in one.
        {"more bills first", {Bill({{2, "B", 1}}), Bill({{5, "E", 1}}), Bill({{5, "E", 1}})},
         {5, 2, 1, 3, 4}},
        // D and B score 2 each in one bill; D's bill is newer.
        {"newer bill first", {Bill({{4, "D", 1}}), Bill({{2, "B", 1}}), Bill({})}, {4, 2, 1, 3, 5}},
        // B's two lines of one bill score 6 but count one bill; C scores 6 in two.
        {"lines of one bill count once", {Bill({{2, "B", 1}, {2, "B", 1}}), Bill({{3, "C", 2}}), Bill({{3, "C", 2}})},
         {3, 2, 1, 4, 5}},
        {"equal in everything: catalogue order", {Bill({{5, "E", 1}, {2, "B", 1}})}, {2, 5, 1, 3, 4}},
    };
    for (const auto& c : cases) EXPECT_EQ(Rank(c.bills), c.order) << c.name;
}

TEST(HabitOrder, LinesThatAreNoHabitAreIgnored) {
    const std::unordered_set<uint64_t> enabled{1, 2, 3, 5};  // D was switched off
    const std::unordered_map<std::string, uint64_t> byName{{"A", 1}, {"B", 2}, {"C", 3}, {"E", 5}};
    const std::vector<uint64_t> catalogue{1, 2, 3, 5};
    const std::vector<model::Bill> bills{
        Bill({{2, "B", 0}, {3, "C", 5, "timed_service"}, {4, "D", 9}, {0, "旧项目", 4}, {4, "E", 1}}),
        Bill({}),
        Bill({}),
        Bill({{5, "E", 100}}),  // a fourth bill never counts
    };
    EXPECT_EQ(rankConsumeItemsByHabit(catalogue, enabled, byName, bills), (std::vector<uint64_t>{1, 2, 3, 5}));
    EXPECT_EQ(Rank({}), kCatalogue);
}

}  // namespace
}  // namespace tellam::service
