/*
 * Prices a cart in a fixed order: discount first, then reduction, then rounding, each working on
 * what the step before left. An overflow or a refused reduction returns early, so a caller gets
 * complete steps or an error. Beside the pricing, the duration text feeds the description of a
 * timed line.
 */
#include "service/bill/bill_pricing.h"

#include <ctime>

#include <fmt/format.h>

#include "base/text.h"
#include "model/money.h"

namespace tellam::service {

namespace {

constexpr size_t kSourceDescMaxChars = 255;

int64_t RoundingUnit(std::string_view type) {
    if (type == model::RoundingType::kJiao) return 10;
    if (type == model::RoundingType::kYuan) return 100;
    if (type == model::RoundingType::kTen) return 1000;
    return 1;
}

}  // namespace

Result<BillPricing> computePricing(const BillCart& cart, int64_t reduction, std::string_view roundingType) {
    BillPricing p;
    const int64_t unit = RoundingUnit(roundingType);
    // An unknown type has unit 1 and is stored as kFen, so the result names the rounding really
    // applied.
    p.RoundingType = model::RoundingType(unit == 1 ? model::RoundingType::kFen : roundingType);

    // A cart wholly covered by gifts has nothing to discount, and says so.
    const int64_t rate = cart.discountBase != 0 ? cart.rate : kFullRate;
    p.DiscountRate = rate;
    // Multiply before dividing, or the fraction is lost too early: 999 at rate 8800 gives 8791200
    // / 10000 = 879, a discount of 120.
    const int64_t discounted = TL_TRY(model::MulMoney(cart.discountBase, rate)) / kFullRate;
    p.DiscountAmt = cart.discountBase - discounted;
    const int64_t payable = TL_TRY(model::AddMoney(discounted, cart.nonDiscountBase));

    // A payable amount of 879 accepts reductions from 0 to 878.
    if (payable == 0 ? reduction != 0 : (reduction < 0 || reduction >= payable)) return Fail(ErrReductionTooLarge);
    const int64_t afterReduction = payable - reduction;

    // For 829 and unit 100, 29 is cut and 800 is paid; an amount below the unit becomes 0.
    p.RoundingAmt = afterReduction % unit;
    p.PaidAmount = afterReduction - p.RoundingAmt;
    p.TotalAmount = cart.totalAmount;
    p.GiftDeductAmt = cart.giftDeductAmt;
    p.GiftItems = cart.giftLines;
    p.ReductionAmt = reduction;
    return p;
}

std::string timedDurationText(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const int64_t hours = seconds / 3600, minutes = seconds % 3600 / 60, rest = seconds % 60;
    std::string out;
    auto part = [&out](int64_t v, std::string_view unit) {
        if (!out.empty()) out += ' ';
        out += fmt::format("{} {}", v, unit);
    };
    if (hours > 0) part(hours, "小时");
    if (minutes != 0) part(minutes, "分");
    // Zero parts are skipped, so 3605 gives "1 小时 5 秒".
    if (rest != 0 || out.empty()) part(rest, "秒");
    return out;
}

std::string timedServiceSourceDesc(const model::TimedService& s) {
    std::string text = fmt::format("计时服务 #{} · {} · 时长 {}", s.ID, s.TableName.empty() ? "未分配桌台" : s.TableName,
                                   timedDurationText(s.FinalSeconds));
    if (s.EndedAt) {
        std::time_t t = std::chrono::system_clock::to_time_t(*s.EndedAt);
        std::tm local{};
        localtime_r(&t, &local);
        text += fmt::format(" · 结束 {:04}-{:02}-{:02} {:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                            local.tm_mday, local.tm_hour, local.tm_min);
    }
    return base::FirstCodePoints(text, kSourceDescMaxChars);
}

}  // namespace tellam::service
