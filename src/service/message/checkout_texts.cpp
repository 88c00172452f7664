#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/display_text.h"
#include "base/text.h"
#include "service/message/checkout_message.h"
#include "infra/config/keys.h"
#include "model/enums.h"
#include "model/times_card_rules.h"

namespace tellam::service {

namespace keys = infra::config::keys;

namespace {

constexpr std::string_view kDefaultCheckout = "会员{会员} 本次消费 {金额} 元 余额 {余额} 元";
constexpr std::string_view kDefaultTimesCardCheckout = "会员{会员} 本次消费 {项目} {次数} 次，剩余 {剩余次数} 次";
constexpr std::string_view kDefaultRecharge = "会员{会员} 充值 {充值金额} 元 余额 {充值后余额} 元";

// Each placeholder of one kind of message with the text it stands for.
using Placeholders = std::vector<std::pair<std::string_view, std::string>>;

// One pass from left to right: a placeholder of the table is replaced by its
// text, inserted as it is (a nickname reading "{单号}" stays so); everything
// else, other braced words included, is copied. No placeholder is the start
// of another, since each ends at its closing brace, so the first match at a
// position is the only one.
std::string RenderMessage(std::string_view tpl, const Placeholders& values) {
    std::string out;
    out.reserve(tpl.size() + 64);
    std::size_t i = 0;
    while (i < tpl.size()) {
        const std::size_t open = tpl.find('{', i);
        if (open == std::string_view::npos) break;
        out.append(tpl.substr(i, open - i));
        const auto rest = tpl.substr(open);
        const auto hit = std::find_if(values.begin(), values.end(),
                                      [&](const auto& v) { return rest.starts_with(v.first); });
        if (hit == values.end()) {
            out += '{';
            i = open + 1;
        } else {
            out += hit->second;
            i = open + hit->first.size();
        }
    }
    out.append(tpl.substr(i));
    return out;
}

// "洗剪吹 ×2、染发 ×1"; "无" for a bill without items.
std::string checkoutItemsText(const BillResponse& bill) {
    if (bill.Items.empty()) return "无";
    std::string out;
    for (const auto& item : bill.Items) {
        if (!out.empty()) out += "、";
        out += item.ItemName + " ×" + std::to_string(item.Quantity);
    }
    return out;
}

// The channel when anything was paid through it, else the balance when that
// paid, else nothing.
std::string PaymentText(const BillResponse& bill) {
    if (bill.CashPay > 0) return model::PayChannel(bill.PayChannel).PaymentLabel();
    if (bill.BalancePay > 0) return "余额支付";
    return {};
}

std::string DaysLeftText(const std::optional<model::TimesCardDaysLeft>& days) {
    if (!days) return {};
    return days->Permanent ? "永久" : std::to_string(days->Days);
}

}  // namespace

std::string CheckoutMessage::storeName() const {
    if (!store_) return {};
    auto store = store_();
    if (!store) {
        log_->Warn("消息模板：读取门店信息失败，{门店} 留空", {{"error", store.error()}});
        return {};
    }
    return store->Name;
}

std::string CheckoutMessage::TemplateText(infra::config::Key<std::string> key, std::string_view fallback) const {
    std::string tpl = config_ ? config_->Get(key) : std::string();
    // A template of blanks is no template; one with text keeps its blanks.
    if (base::TrimSpace(tpl).empty()) return std::string(fallback);
    return tpl;
}

std::string CheckoutMessage::Build(const BillResponse& bill) const {
    const Placeholders values = {
        {"{会员}", bill.Member.Nickname},
        {"{手机号}", bill.Member.Phone},
        {"{项目}", checkoutItemsText(bill)},
        {"{金额}", base::FormatYuan(bill.PaidAmount)},
        {"{原价}", base::FormatYuan(bill.TotalAmount)},
        {"{优惠}", base::FormatYuan(bill.DiscountAmt + bill.ReductionAmt + bill.RoundingAmt)},
        {"{现金}", base::FormatYuan(bill.CashPay)},
        {"{收款方式}", PaymentText(bill)},
        {"{余额支付}", base::FormatYuan(bill.BalancePay)},
        {"{余额}", base::FormatYuan(bill.PostBalance)},
        {"{单号}", std::to_string(bill.ID)},
        {"{时间}", base::FormatLocalMinute(bill.CreatedAt)},
        {"{门店}", storeName()},
    };
    return RenderMessage(TemplateText(keys::TemplateCheckout, kDefaultCheckout), values);
}

std::string CheckoutMessage::BuildTimesCard(const BillResponse& bill) const {
    const TimesCardInfo card = timesCardInfo(cards_, bill.TimesCardID, clock_, *log_);
    const BillItemResponse* first = bill.Items.empty() ? nullptr : &bill.Items.front();
    const Placeholders values = {
        {"{会员}", bill.Member.Nickname},
        {"{手机号}", bill.Member.Phone},
        {"{项目}", first ? first->ItemName : "无"},
        {"{次数}", std::to_string(first ? first->Quantity : 0)},
        {"{剩余次数}", card.UsesLeft ? std::to_string(*card.UsesLeft) : std::string()},
        {"{剩余天数}", DaysLeftText(card.DaysLeft)},
        {"{卡}", model::timesCardDisplayParts(bill.TimesCardID, bill.TimesCardDesc).Name},
        {"{原价}", base::FormatYuan(bill.TotalAmount)},
        {"{单号}", std::to_string(bill.ID)},
        {"{时间}", base::FormatLocalMinute(bill.CreatedAt)},
        {"{门店}", storeName()},
    };
    return RenderMessage(TemplateText(keys::TemplateTimesCardCheckout, kDefaultTimesCardCheckout), values);
}

std::string CheckoutMessage::BuildRecharge(const RechargeResponse& r) const {
    // The operator who recorded it, by nickname when the account has one.
    const std::string& operatorName = r.Admin.Nickname.empty() ? r.Admin.Username : r.Admin.Nickname;
    const Placeholders values = {
        {"{会员}", r.Member.Nickname},
        {"{手机号}", r.Member.Phone},
        {"{充值金额}", base::FormatYuan(r.RechargeAmt)},
        {"{赠送金额}", base::FormatYuan(r.GiftAmt)},
        {"{到账合计}", base::FormatYuan(r.RechargeAmt + r.GiftAmt)},
        {"{收款方式}", r.PayChannel.PaymentLabel()},
        {"{充值前余额}", base::FormatYuan(r.PreBalance)},
        {"{充值后余额}", base::FormatYuan(r.PostBalance)},
        {"{单号}", std::to_string(r.ID)},
        {"{时间}", base::FormatLocalMinute(r.CreatedAt)},
        {"{门店}", storeName()},
        {"{操作员}", operatorName},
    };
    return RenderMessage(TemplateText(keys::TemplateRecharge, kDefaultRecharge), values);
}

}  // namespace tellam::service
