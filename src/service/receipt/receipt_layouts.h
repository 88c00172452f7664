#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/printer/document.h"
#include "model/enums.h"
#include "model/gift_grant.h"
#include "model/recharge.h"
#include "model/store.h"

// The receipts, line by line. Pure: the caller gathers the store profile,
// the operator and the paper width; nothing here reads or fails.
namespace tellam::service {

// The store block (when the store has a name) and the bold centred title;
// left alignment afterwards.
void ReceiptHeader(infra::printer::Document& doc, const std::optional<model::Store>& store, std::string_view title);
// Divider, the centred thanks, three lines fed and the cut.
void ReceiptFooter(infra::printer::Document& doc);

// What a checkout receipt shows of a finished bill, as the bill's answer to
// the till gives it. Money in fen.
struct CheckoutReceiptBill {
    struct Item {
        std::string ItemName;
        int64_t UnitPrice = 0;
        int64_t Quantity = 0;
        int64_t GiftTimes = 0;  // uses taken from gift grants
        std::string SourceDesc;
    };

    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    uint64_t MemberID = 0;  // 0: a walk-in customer
    std::string MemberNickname;
    std::string MemberPhone;
    int64_t TotalAmount = 0;
    int64_t PaidAmount = 0;
    int64_t DiscountAmt = 0;
    int64_t ReductionAmt = 0;
    int64_t RoundingAmt = 0;
    int64_t BalancePay = 0;
    int64_t CashPay = 0;
    model::PayChannel PayChannel;
    int64_t PreBalance = 0;
    int64_t PostBalance = 0;
    uint64_t TimesCardID = 0;
    std::string TimesCardDesc;
    int64_t CardDeductAmt = 0;
    int64_t GiftDeductAmt = 0;
    std::vector<Item> Items;
};

enum class CheckoutReceiptKind {
    Ordinary,
    TimesCard,  // paid with a count card: uses instead of money totals
};

// The receipt of a checkout. `usesLeft` is what remains on the count card
// after it, when known; only a count-card receipt prints it.
std::string buildCheckoutReceipt(CheckoutReceiptKind kind, const CheckoutReceiptBill& bill,
                                 const std::optional<model::Store>& store, std::string_view operator_name,
                                 infra::printer::PaperWidth width, std::optional<int64_t> usesLeft);

// The receipt of a stored-value recharge with the gift grants it made.
std::string buildRechargeReceipt(const model::Recharge& recharge, std::string_view nickname, std::string_view phone,
                                 const std::optional<model::Store>& store, std::string_view operator_name,
                                 infra::printer::PaperWidth width, const std::vector<model::GiftGrant>& grants);

}  // namespace tellam::service
