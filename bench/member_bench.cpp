// The member search box over 100,000 members: MemberService.List (the count
// and a page of 10 with levels and bill counts) for each kind of keyword
// (han_part is one character of a given name; han_two and han_three a name
// of two and three characters, two being the common case at a counter), on
// the encrypted SQLite file and, when TELLAM_TEST_MYSQL_DSN is set
// (scripts/with-mariadb), on MariaDB. At the end the p50 and p99 of each
// kind are printed beside the goal (p99 at most 5 ms on encrypted SQLite,
// a quiet machine's wall time), then those of the processor time each
// search took, which a busy machine leaves about as it is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/clock.h"
#include "infra/logger/logger.h"
#include "infra/searchkeys/pinyin.h"
#include "model/migrate.h"
#include "bench_db.h"
#include "platform/sql/db.h"
#include "repository/bill/bill_repository.h"
#include "repository/member/member_level_repository.h"
#include "repository/member/member_repository.h"
#include "service/member/member_service.h"
#include "testing/mysql_test_db.h"
#include "testing/temp_dir.h"

namespace {

using namespace tellam;
using platform::sql::Args;
using platform::sql::DB;
namespace tt = tellam::testing;

// Seeding writes whole batches of 500, so this has to stay a multiple of that: 100,000 makes 200
// statements, while 100,100 would insert 100,500 rows.
constexpr int kMembers = 100'000;
constexpr double kGoalP99Ms = 5.0;

// The seeded names and the name keywords are both drawn from these two lists, so the searches look
// for names that can occur. The lists share no character, which keeps a given-name keyword from
// matching a surname.
const std::vector<std::string> kSurnames = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴",
                                            "徐", "孙", "马", "朱", "胡", "郭", "何", "林", "高", "罗"};
const std::vector<std::string> kGiven = {"明", "华", "伟", "芳", "娜", "敏", "静", "丽", "强", "磊",
                                         "军", "洋", "勇", "艳", "杰", "娟", "涛", "超", "霞", "平",
                                         "刚", "桂", "英", "小", "红", "玉", "兰", "文", "辉", "建"};

// Gives 11 digits, so Phone(1) is "13000007919". The multiplier shares no factor with 10, so the
// numbers are distinct and each four-digit ending falls to exactly 10 of the 100,000 members, one
// full page.
std::string Phone(int i) { return fmt::format("13{:09d}", (static_cast<long long>(i) * 7919) % 1'000'000'000); }

void Check(const Status& s) { bench::Check(s, "member_bench"); }

// One seeded database with the service under test. Holding the MySQL test database here makes it
// live as long as the engine.
struct Engine {
    std::shared_ptr<DB> db;
    std::unique_ptr<tt::MySQLTestDatabase> mysql;
    std::shared_ptr<service::MemberService> members;

    // Runs once per engine, before any timing. The order matters: the migration creates the
    // tables, the level is read from them, and each member row needs that level's ID.
    void Seed() {
        model::MigrateOptions options;
        options.initialPassword = "bench-pass-1";
        Check(model::AutoMigrate(*db, infra::logger::NewDiscard(), base::SystemClock(), options));
        auto levels = repository::NewMemberLevelRepository(db, base::SystemClock());
        auto level = (*levels->List()).front().ID;
        constexpr int kBatch = 500;
        std::string sql =
            "INSERT INTO `members` (`nickname`, `nickname_pinyin`, `nickname_initial`, `phone`, `wechat_id`, "
            "`level_id`, `gender`, `remark`, `balance`, `points`, `admin_id`, `deleted_at`, `created_at`, "
            "`updated_at`) VALUES ";
        // One statement text serves every batch: 500 rows of 14 placeholders, 7,000 bound values.
        // A new column needs a placeholder in both row forms and a value at the same position in
        // the arguments below.
        for (int i = 0; i < kBatch; ++i) sql += i == 0 ? "(?,?,?,?,?,?,?,?,?,?,?,?,?,?)" : ",(?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
        std::mt19937 rng(1);
        // Members are created one minute apart from a year ago. The last lies about 69 days after
        // the start, so every creation time is distinct and in the past.
        const auto start = std::chrono::system_clock::now() - std::chrono::hours(24 * 365);
        // A single transaction around all the batches avoids a commit for each of them.
        Check(db->WithTx([&](platform::sql::Tx& tx) -> Status {
            for (int first = 1; first <= kMembers; first += kBatch) {
                Args args;
                for (int i = first; i < first + kBatch; ++i) {
                    std::string name = kSurnames[rng() % kSurnames.size()] + kGiven[rng() % kGiven.size()];
                    // About half the names get a third character, so keywords of two and of three
                    // characters both have members to find.
                    if (rng() % 2) name += kGiven[rng() % kGiven.size()];
                    auto keys = infra::searchkeys::Index(name);
                    args.insert(args.end(), {name, keys.full, keys.initials, Phone(i), "", level, "secret", "",
                                             int64_t(rng() % 100000), int64_t{0}, uint64_t{1}, uint64_t{0},
                                             start + std::chrono::minutes(i), start + std::chrono::minutes(i)});
                }
                TL_TRY(tx.Exec(sql, args));
            }
            return Ok();
        }));
        members = service::NewMemberService(repository::NewMemberRepository(db, base::SystemClock()), levels,
                                            repository::NewBillRepository(db, base::SystemClock()), base::SystemClock());
    }
};

tt::TempDir& Dir() {
    static tt::TempDir dir;
    return dir;
}

// Opens and seeds an engine on first use, so its first benchmark pays for that and later ones
// reuse the data.
Engine& Get(const std::string& kind) {
    static std::map<std::string, std::unique_ptr<Engine>> engines;
    auto& e = engines[kind];
    if (e) return *e;
    e = std::make_unique<Engine>();
    auto opened = bench::OpenBenchDB(kind, Dir().path(), "member_bench");
    e->db = std::move(opened.db);
    e->mysql = std::move(opened.mysql);
    e->Seed();
    return *e;
}

// One keyword of the kind for each run, so a cache of one answer proves nothing.
using KeywordOf = std::string (*)(std::mt19937&);

// The lambdas capture nothing, which lets them convert to plain function pointers; they reach the
// name lists as globals.
const std::vector<std::pair<std::string, KeywordOf>>& Kinds() {
    static const std::vector<std::pair<std::string, KeywordOf>> kinds = {
        {"exact_phone", [](std::mt19937& r) { return Phone(1 + int(r() % kMembers)); }},
        {"phone_suffix_4", [](std::mt19937& r) { return fmt::format("{:04d}", r() % 10000); }},
        {"phone_prefix_5", [](std::mt19937& r) { return fmt::format("13{:03d}", r() % 1000); }},
        {"member_number", [](std::mt19937& r) { return fmt::format("#{}", 1 + r() % kMembers); }},
        {"han_part", [](std::mt19937& r) { return kGiven[r() % kGiven.size()]; }},
        {"han_two", [](std::mt19937& r) { return kSurnames[r() % kSurnames.size()] + kGiven[r() % kGiven.size()]; }},
        {"han_three", [](std::mt19937& r) {
             return kSurnames[r() % kSurnames.size()] + kGiven[r() % kGiven.size()] + kGiven[r() % kGiven.size()];
         }},
        {"pinyin_initials", [](std::mt19937& r) {
             return infra::searchkeys::Index(kSurnames[r() % kSurnames.size()] + kGiven[r() % kGiven.size()]).initials;
         }},
        {"full_pinyin_prefix", [](std::mt19937& r) {
             // With the last letter cut off, the keyword can match the name it came from only as a
             // prefix, not as the whole text.
             auto full = infra::searchkeys::Index(kSurnames[r() % kSurnames.size()] + kGiven[r() % kGiven.size()]).full;
             return full.substr(0, full.size() - 1);
         }},
        {"percent", [](std::mt19937&) { return std::string("%"); }},
        {"underscore", [](std::mt19937&) { return std::string("_"); }},
        {"mixed", [](std::mt19937& r) {
             // Letters followed by a digit, a text that no seeded name, pinyin or phone column
             // holds.
             auto keys = infra::searchkeys::Index(kSurnames[r() % kSurnames.size()] + kGiven[r() % kGiven.size()]);
             return keys.initials + std::to_string(r() % 10);
         }},
    };
    return kinds;
}

// Wall times in milliseconds by benchmark name. Map references survive later insertions, so a
// search can keep its vector across the loop.
std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

// The processor time of each search on the calling thread, which runs the
// statements: on a busy machine the wall time mostly measures the wait for
// a processor, this the search's own work.
std::map<std::string, std::vector<double>>& CpuSamples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

// Counts only the calling thread. With MariaDB the server's work is in another process and is not
// included.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Here kind is the engine's name, not the keyword kind.
void Search(benchmark::State& state, std::string kind, KeywordOf keyword, std::string name) {
    Engine& e = Get(kind);
    // The fixed seed restarts for each benchmark, so both engines are asked the same keywords in
    // the same order.
    std::mt19937 rng(42);
    auto& samples = Samples()[name];
    auto& cpu = CpuSamples()[name];
    for (auto _ : state) {
        service::MemberListQuery q;
        q.Keyword = keyword(rng);
        q.Page = 1;
        q.PageSize = 10;
        // The processor clock is read outside the two wall clock readings, so its own cost stays
        // out of the wall time. The keyword is already built by then.
        const double c0 = ThreadCpuMs();
        auto t0 = std::chrono::steady_clock::now();
        auto page = e.members->List(q);
        auto t1 = std::chrono::steady_clock::now();
        cpu.push_back(ThreadCpuMs() - c0);
        if (!page) Check(Fail(page.error()));
        benchmark::DoNotOptimize(page);
        samples.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> engines = bench::BenchEngines("member_bench");
    std::vector<std::string> names;
    for (const auto& engine : engines) {
        for (const auto& [kind, keyword] : Kinds()) {
            std::string name = "member_list/" + kind + "/" + engine;
            names.push_back(name);
            // A fixed 300 runs gives each kind an equal sample, whose p99 rests on about the three
            // slowest searches.
            benchmark::RegisterBenchmark(name.c_str(), Search, engine, keyword, name)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(300);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    bench::PrintPercentiles("member search, 100,000 members", names, Samples(), kGoalP99Ms);
    bench::PrintPercentiles("the same, processor time of the search", names, CpuSamples(), kGoalP99Ms);
    benchmark::Shutdown();
    return 0;
}
