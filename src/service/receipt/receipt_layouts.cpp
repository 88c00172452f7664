#include "service/receipt/receipt_layouts.h"

#include <algorithm>

#include "base/display_text.h"
#include "base/text.h"
#include "infra/printer/receipt_text.h"
#include "model/dates.h"

namespace tellam::service {

namespace printer = infra::printer;
using printer::Alignment;

namespace {

// The store's name as large as it fits: double size up to half the line,
// double height up to the full line, wrapped at normal size beyond.
void storeName(printer::Document& doc, std::string name) {
    std::replace(name.begin(), name.end(), '\n', ' ');
    const int w = printer::DisplayWidth(name);
    const int cols = doc.Columns();
    doc.Bold(true);
    if (w <= cols / 2) {
        doc.TextSize(2, 2).Line(name).TextSize(1, 1);
    } else if (w > cols) {
        doc.TextSize(1, 1);
        for (const auto& piece : printer::WrapWidth(name, cols)) doc.Line(piece);
    } else {
        doc.TextSize(1, 2).Line(name).TextSize(1, 1);
    }
    doc.Bold(false);
}

}  // namespace

void receiptHeader(printer::Document& doc, const std::optional<model::Store>& store, std::string_view title) {
    if (store) {
        const std::string name = base::TrimSpace(store->Name);
        if (!name.empty()) {
            doc.Align(Alignment::Center);
            storeName(doc, name);
            if (auto a = base::TrimSpace(store->Address); !a.empty()) doc.Line(a);
            if (auto p = base::TrimSpace(store->Phone); !p.empty()) doc.Line(p);
            doc.Divider('-');
        }
    }
    doc.Align(Alignment::Center).Bold(true).Line(title).Bold(false).Align(Alignment::Left);
}

void receiptFooter(printer::Document& doc) {
    doc.Divider('-').Align(Alignment::Center).Line("谢谢惠顾").Feed(3).Cut();
}

std::string buildRechargeReceipt(const model::Recharge& r, std::string_view nickname, std::string_view phone,
                                 const std::optional<model::Store>& store, std::string_view operator_name,
                                 printer::PaperWidth width, const std::vector<model::GiftGrant>& grants) {
    printer::Document doc(width);
    doc.Init();
    receiptHeader(doc, store, "充值小票");
    doc.Pair("单号", "#" + std::to_string(r.ID));
    doc.Pair("时间", base::FormatLocalMinute(r.CreatedAt));
    if (auto n = base::TrimSpace(nickname); !n.empty()) doc.Pair("会员", n);
    if (auto p = base::TrimSpace(phone); !p.empty()) doc.Pair("手机", p);
    if (!operator_name.empty()) doc.Pair("操作员", operator_name);
    doc.Divider('-');
    doc.Pair("充值金额", base::FormatYuan(r.RechargeAmt));
    if (r.GiftAmt > 0) doc.Pair("赠送金额", base::FormatYuan(r.GiftAmt));
    doc.Pair("本次入账", base::FormatYuan(r.RechargeAmt + r.GiftAmt));
    if (!grants.empty()) {
        doc.Pair("赠送服务", "");
        for (const auto& g : grants) {
            doc.Pair("  " + printer::TruncateWidth(g.ItemName, doc.Columns() - 2), "×" + std::to_string(g.TotalTimes));
            if (g.ExpireDate) doc.Line("    有效期至 " + model::FormatDate(*g.ExpireDate));
        }
    }
    doc.Pair("收款方式", r.PayChannel.PaymentLabel());
    doc.Pair("充值前余额", base::FormatYuan(r.PreBalance));
    doc.Pair("充值后余额", base::FormatYuan(r.PostBalance));
    if (auto remark = base::TrimSpace(r.Remark); !remark.empty()) {
        doc.Divider('-').Line("备注：").Line(remark);
    }
    receiptFooter(doc);
    return doc.Bytes();
}

}  // namespace tellam::service
