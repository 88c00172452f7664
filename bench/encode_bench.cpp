// The JSON text of a large list answer: a page of N bills with three items
// each, encoded from the records' declarations and written out as the bridge
// writes an answer. Measures what one answer costs the program between the
// controller's return and the bytes on the wire.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "service/bill/bill_records.h"

namespace {

using namespace tellam;

service::BillListResponse Bills(int n) {
    service::BillListResponse out;
    out.Total = n;
    for (int i = 0; i < n; ++i) {
        service::BillResponse b;
        b.ID = static_cast<uint64_t>(i + 1);
        b.CreatedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'760'000'000 + i * 60));
        b.Status = model::BillStatus(model::BillStatus::kNormal);
        b.MemberID = 7;
        b.Member = {7, "张三", "138****0000", ""};
        b.TotalAmount = 12'800;
        b.PaidAmount = 11'520;
        b.DiscountRate = 9000;
        b.DiscountAmt = 1280;
        b.RoundingType = model::RoundingType(model::RoundingType::kFen);
        b.BalancePay = 11'520;
        b.PayChannel = model::PayChannel(model::PayChannel::kCash);
        b.PreBalance = 50'000;
        b.PostBalance = 38'480;
        b.AdminID = 1;
        b.Admin = {1, "admin", "管理员"};
        for (int k = 0; k < 3; ++k) {
            service::BillItemResponse item;
            item.ID = static_cast<uint64_t>(i * 3 + k + 1);
            item.ItemName = "洗剪吹";
            item.UnitPrice = 4'200 + k;
            item.PriceType = model::PriceType(model::PriceType::kMember);
            item.Quantity = 1;
            item.SourceType = model::BillItemSource(model::BillItemSource::kOrdinary);
            item.SourceID = static_cast<uint64_t>(k + 1);
            b.Items.push_back(std::move(item));
        }
        out.List.push_back(std::move(b));
    }
    return out;
}

void BM_EncodeBillList(benchmark::State& state) {
    const service::BillListResponse list = Bills(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = infra::validator::Encode(list).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeBillList)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
