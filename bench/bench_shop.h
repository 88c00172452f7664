#pragma once

// The shop the checkout and phone benchmarks run over: 100,000 members, each
// able to pay every checkout of a run from the balance, 20 consume items,
// and 1,000,000 bills (each with one line) and trades spread over the past
// year. Seeding the SQLite file takes a while, so the benchmarks keep it in
// "bench-cache" beside themselves and use it again.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/clock.h"
#include "bench_db.h"
#include "infra/database/database.h"
#include "infra/logger/logger.h"
#include "model/bill.h"
#include "model/bill_item.h"
#include "model/consume_item.h"
#include "model/member.h"
#include "model/migrate.h"
#include "model/trade.h"
#include "platform/sql/db.h"

namespace tellam::bench {

inline constexpr int kMembers = 100'000;
inline constexpr int kBills = 1'000'000;
inline constexpr int kItems = 20;
inline constexpr int64_t kBalance = 1'000'000'000;

// The shop: the schema, the catalogue, the members, and the bills with
// their lines and trades spread over the past year. Ids are given, so the
// lines and trades can name their bills without reading them back.
inline Status MigrateShop(platform::sql::DB& db) {
    model::MigrateOptions options;
    options.initialPassword = "bench-pass-1";
    return model::AutoMigrate(db, infra::logger::NewDiscard(), base::SystemClock(), options);
}

inline Status SeedShop(platform::sql::DB& db) {
    TL_CHECK(MigrateShop(db));
    const auto start = std::chrono::system_clock::now() - std::chrono::hours(24 * 365);
    std::mt19937 rng(7);
    return db.WithTx([&](platform::sql::Tx& tx) -> Status {
        std::vector<model::ConsumeItem> items(kItems);
        for (int i = 0; i < kItems; ++i) {
            items[i].ID = static_cast<uint64_t>(i + 1);
            items[i].Name = fmt::format("服务项目{}", i + 1);
            items[i].NormalPrice = 1000 + 500 * i;
            items[i].MemberPrice = 900 + 450 * i;
        }
        TL_CHECK(InsertBatched(tx, items, 100));

        std::vector<model::Member> members;
        members.reserve(kMembers);
        for (int i = 1; i <= kMembers; ++i) {
            model::Member m;
            m.ID = static_cast<uint64_t>(i);
            m.Nickname = fmt::format("会员{}", i);
            m.Phone = fmt::format("13{:09d}", i);
            m.Balance = kBalance;
            m.AdminID = 1;
            m.CreatedAt = start + std::chrono::minutes(i);
            members.push_back(std::move(m));
        }
        TL_CHECK(InsertBatched(tx, members, 500));

        constexpr int kChunk = 50'000;
        for (int first = 1; first <= kBills; first += kChunk) {
            std::vector<model::Bill> bills;
            std::vector<model::BillItem> lines;
            std::vector<model::Trade> trades;
            for (int i = first; i < first + kChunk && i <= kBills; ++i) {
                const auto at = start + std::chrono::seconds(i * 31);
                const auto& item = items[rng() % kItems];
                model::Bill b;
                b.ID = static_cast<uint64_t>(i);
                b.Status = model::BillStatus(model::BillStatus::kNormal);
                b.MemberID = 1 + rng() % kMembers;
                b.TotalAmount = b.PaidAmount = item.MemberPrice;
                b.PreBalance = kBalance;
                b.PostBalance = kBalance - item.MemberPrice;
                b.AdminID = 1;
                b.CreatedAt = b.UpdatedAt = at;
                model::BillItem line;
                line.BillID = b.ID;
                line.ConsumeItemID = item.ID;
                line.ItemName = item.Name;
                line.UnitPrice = item.MemberPrice;
                line.PriceType = model::PriceType(model::PriceType::kMember);
                line.CreatedAt = at;
                model::Trade t;
                t.Type = model::TradeAction(model::TradeAction::kConsume);
                t.MemberID = b.MemberID;
                t.BalanceDelta = -item.MemberPrice;
                t.PreBalance = b.PreBalance;
                t.PostBalance = b.PostBalance;
                t.BillID = b.ID;
                t.AdminID = 1;
                t.CreatedAt = t.UpdatedAt = at;
                bills.push_back(std::move(b));
                lines.push_back(std::move(line));
                trades.push_back(std::move(t));
            }
            TL_CHECK(InsertBatched(tx, bills, 500));
            TL_CHECK(InsertBatched(tx, lines, 1000));
            TL_CHECK(InsertBatched(tx, trades, 500));
        }
        return Ok();
    });
}

// Whether the cached SQLite file holds the whole shop: the seeding
// transaction commits everything or nothing, so the last bill tells.
inline bool ShopSeeded(platform::sql::DB& db) {
    auto row = db.QueryRow("SELECT COUNT(*) FROM `bills` WHERE `id` = ?", {uint64_t{kBills}});
    return row && *row && (*row)->Get<int64_t>(0) == 1;
}

// The shop's database of `kind`: a file kept in `dir` is seeded once and
// used again, a MariaDB one is seeded every run; then the planner's
// statistics, as the program's start gives them.
inline BenchDB OpenShop(const std::string& kind, const std::filesystem::path& dir, const char* who) {
    if (kind != "mysql") std::filesystem::create_directories(dir);
    BenchDB out = OpenBenchDB(kind, dir, who);
    if (kind == "mysql" || !ShopSeeded(*out.db)) {
        std::printf("%s: seeding %s (%d members, %d bills and trades)...\n", who, kind.c_str(), kMembers, kBills);
        std::fflush(stdout);
        Check(SeedShop(*out.db), who);
    } else {
        // A file kept from an earlier build gets this build's schema, as the
        // program's start would give it.
        Check(MigrateShop(*out.db), who);
    }
    infra::database::Optimize(*out.db, *infra::logger::NewDiscard());
    return out;
}

}  // namespace tellam::bench
