/*
 * Lays out the checkout and recharge receipts as the bytes a receipt printer takes. Both builders
 * start a Document of the paper's width, print the shared header, add their own label and value
 * lines, and end with the shared footer. The Document carries alignment, bold and text size from
 * one call to the next, so each helper that changes a style sets it back. Amounts are held in fen
 * and formatted as yuan on printing. Optional parts such as store, phone or operator are left out
 * when empty.
 */
#include "service/receipt/receipt_layouts.h"

#include <algorithm>

#include "base/display_text.h"
#include "base/text.h"
#include "infra/printer/receipt_text.h"
#include "model/dates.h"
#include "model/times_card_rules.h"

namespace tellam::service {

namespace printer = infra::printer;
using printer::Alignment;

namespace {

// A name or other short text as one printed line: a line feed or other
// control character in it (pasted into a name field) would otherwise break
// the receipt's layout.
std::string OneLine(std::string_view text) { return base::TrimSpace(printer::singleLine(text)); }

// The store's name as large as it fits: double size up to half the line,
// double height up to the full line, wrapped at normal size beyond.
void storeName(printer::Document& doc, std::string_view raw) {
    // Cleaned before it is measured, so the width is that of the text which prints.
    const std::string name = OneLine(raw);
    const int w = printer::DisplayWidth(name);
    const int cols = doc.Columns();
    doc.Bold(true);
    // Double size takes two columns for each one. If a line has 32 columns, a name of up to 16
    // prints double size, one of 17 to 32 double height, and one of 33 is wrapped.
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

// "散客" for a walk-in customer and for a member with neither nickname nor
// phone.
std::string MemberText(const BillResponse& bill) {
    if (bill.MemberID == 0) return "散客";
    if (auto n = base::TrimSpace(bill.Member.Nickname); !n.empty()) return n;
    if (auto p = base::TrimSpace(bill.Member.Phone); !p.empty()) return p;
    return "散客";
}

// Each line at its list price; discounts show only in the totals.
void CheckoutItems(printer::Document& doc, const std::vector<BillItemResponse>& items) {
    doc.Bold(true).Pair("项目", "金额").Bold(false);
    for (const auto& item : items) {
        // A quantity below 1 prints as 1, and the amount follows it: quantity 0 at 3000 fen shows
        // ×1 and the price of one.
        const int64_t q = item.Quantity < 1 ? 1 : item.Quantity;
        doc.Line(printer::TruncateWidth(OneLine(item.ItemName), doc.Columns()));
        doc.Pair("  ×" + std::to_string(q), base::FormatYuan(q * item.UnitPrice));
        if (item.GiftTimes > 0) doc.Pair("  其中赠送", "×" + std::to_string(item.GiftTimes));
        if (auto desc = OneLine(item.SourceDesc); !desc.empty()) {
            // Cut to two columns less than the line, which the indent takes up.
            doc.Line("  " + printer::TruncateWidth(desc, doc.Columns() - 2));
        }
    }
}

// Prints the totals of an ordinary bill, from list total to what was paid and how. The balance
// lines need a member, since a walk-in customer has no balance.
void OrdinaryTotals(printer::Document& doc, const BillResponse& bill) {
    doc.Pair("合计", base::FormatYuan(bill.TotalAmount));
    // Three kinds of discount share one line: 500 + 300 + 20 fen print as 820 fen. A sum of 0 or
    // less prints no line.
    if (const int64_t off = bill.DiscountAmt + bill.ReductionAmt + bill.RoundingAmt; off > 0) {
        doc.Pair("优惠", base::FormatYuan(off));
    }
    if (bill.GiftDeductAmt > 0) doc.Pair("赠送抵扣", base::FormatYuan(bill.GiftDeductAmt));
    doc.Pair("实付", base::FormatYuan(bill.PaidAmount));
    if (bill.MemberID != 0 && bill.BalancePay > 0) doc.Pair("余额支付", base::FormatYuan(bill.BalancePay));
    // The label comes from the pay channel, so this line need not be named cash.
    if (bill.CashPay > 0) doc.Pair(bill.PayChannel.PaymentLabel(), base::FormatYuan(bill.CashPay));
    if (bill.MemberID != 0) {
        doc.Pair("支付前余额", base::FormatYuan(bill.PreBalance));
        doc.Pair("支付后余额", base::FormatYuan(bill.PostBalance));
    }
}

// An absent usesLeft leaves out the remaining uses, while a value of 0 is printed, as the card is
// then used up.
void TimesCardTotals(printer::Document& doc, const BillResponse& bill, std::optional<int64_t> usesLeft) {
    if (bill.CardDeductAmt > 0) doc.Pair("卡抵扣", base::FormatYuan(bill.CardDeductAmt));
    int64_t used = 0;
    // Negative quantities count as 0, so 2, -1 and 3 make 5 uses. Unlike in CheckoutItems, a
    // quantity of 0 is not raised to 1 here.
    for (const auto& item : bill.Items) used += std::max<int64_t>(0, item.Quantity);
    if (used > 0) doc.Pair("本次核销", std::to_string(used) + " 次");
    if (usesLeft) doc.Pair("剩余次数", std::to_string(*usesLeft) + " 次");
    if (auto name = model::timesCardDisplayParts(bill.TimesCardID, bill.TimesCardDesc).Name; !name.empty()) {
        doc.Line("计次卡：" + OneLine(name));
    }
}

}  // namespace

// Address and phone print only under a store name; with no store or a blank name the receipt
// begins at the title. It ends left-aligned, which the builders rely on, as they set no alignment
// for their own lines.
void ReceiptHeader(printer::Document& doc, const std::optional<model::Store>& store, std::string_view title) {
    if (store) {
        const std::string name = base::TrimSpace(store->Name);
        if (!name.empty()) {
            doc.Align(Alignment::Center);
            storeName(doc, name);
            if (auto a = OneLine(store->Address); !a.empty()) doc.Line(a);
            if (auto p = OneLine(store->Phone); !p.empty()) doc.Line(p);
            doc.Divider('-');
        }
    }
    doc.Align(Alignment::Center).Bold(true).Line(title).Bold(false).Align(Alignment::Left);
}

// The feed comes before the cut so that the last printed line clears the blade.
void ReceiptFooter(printer::Document& doc) {
    doc.Divider('-').Align(Alignment::Center).Line("谢谢惠顾").Feed(3).Cut();
}

// Both kinds share everything but the title and the totals. usesLeft matters for a times card
// alone and is ignored for an ordinary bill.
std::string buildCheckoutReceipt(CheckoutKind kind, const BillResponse& bill,
                                 const std::optional<model::Store>& store, std::string_view operator_name,
                                 printer::PaperWidth width, std::optional<int64_t> usesLeft) {
    const bool card = kind == CheckoutKind::TimesCard;
    printer::Document doc(width);
    doc.Init();
    ReceiptHeader(doc, store, card ? "计次卡消费小票" : "消费小票");
    doc.Pair("单号", "#" + std::to_string(bill.ID));
    doc.Pair("时间", base::FormatLocalMinute(bill.CreatedAt));
    const std::string member = MemberText(bill);
    doc.Pair("会员", member);
    // A member without a nickname is already shown by phone in the line above, so the number is
    // not printed twice.
    if (auto p = base::TrimSpace(bill.Member.Phone); !p.empty() && p != member) doc.Pair("手机", p);
    if (!operator_name.empty()) doc.Pair("操作员", operator_name);
    doc.Divider('-');
    CheckoutItems(doc, bill.Items);
    doc.Divider('-');
    if (card) {
        TimesCardTotals(doc, bill, usesLeft);
    } else {
        OrdinaryTotals(doc, bill);
    }
    ReceiptFooter(doc);
    return doc.Bytes();
}

// Takes nickname and phone as separate texts. A blank nickname leaves out the member line, where
// the checkout receipt would fall back to the phone or "散客".
std::string buildRechargeReceipt(const model::Recharge& r, std::string_view nickname, std::string_view phone,
                                 const std::optional<model::Store>& store, std::string_view operator_name,
                                 printer::PaperWidth width, const std::vector<model::GiftGrant>& grants) {
    printer::Document doc(width);
    doc.Init();
    ReceiptHeader(doc, store, "充值小票");
    doc.Pair("单号", "#" + std::to_string(r.ID));
    doc.Pair("时间", base::FormatLocalMinute(r.CreatedAt));
    if (auto n = base::TrimSpace(nickname); !n.empty()) doc.Pair("会员", n);
    if (auto p = base::TrimSpace(phone); !p.empty()) doc.Pair("手机", p);
    if (!operator_name.empty()) doc.Pair("操作员", operator_name);
    doc.Divider('-');
    doc.Pair("充值金额", base::FormatYuan(r.RechargeAmt));
    if (r.GiftAmt > 0) doc.Pair("赠送金额", base::FormatYuan(r.GiftAmt));
    // What the recharge adds to the balance, gift included: 10000 + 2000 fen print as 12000 fen,
    // even when no gift line stands above.
    doc.Pair("本次入账", base::FormatYuan(r.RechargeAmt + r.GiftAmt));
    if (!grants.empty()) {
        doc.Pair("赠送服务", "");
        for (const auto& g : grants) {
            doc.Pair("  " + printer::TruncateWidth(OneLine(g.ItemName), doc.Columns() - 2), "×" + std::to_string(g.TotalTimes));
            // A grant without an expiry date gets no date line.
            if (g.ExpireDate) doc.Line("    有效期至 " + model::FormatDate(*g.ExpireDate));
        }
    }
    doc.Pair("收款方式", r.PayChannel.PaymentLabel());
    doc.Pair("充值前余额", base::FormatYuan(r.PreBalance));
    doc.Pair("充值后余额", base::FormatYuan(r.PostBalance));
    // Trimmed at its ends but not put through OneLine as the names are, so line breaks inside the
    // remark reach the Document.
    if (auto remark = base::TrimSpace(r.Remark); !remark.empty()) {
        doc.Divider('-').Line("备注：").Line(remark);
    }
    ReceiptFooter(doc);
    return doc.Bytes();
}

}  // namespace tellam::service
