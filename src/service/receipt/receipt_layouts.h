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
#include "service/bill/bill_records.h"

// The receipts, line by line. Pure: the caller gathers the store profile,
// the operator and the paper width; nothing here reads or fails.
namespace tellam::service {

// The store block (when the store has a name) and the bold centred title;
// left alignment afterwards.
void ReceiptHeader(infra::printer::Document& doc, const std::optional<model::Store>& store, std::string_view title);
// Divider, the centred thanks, three lines fed and the cut.
void ReceiptFooter(infra::printer::Document& doc);

// The receipt of a checkout, from the bill as the till got it. `usesLeft` is what remains on the count card
// after it, when known; only a count-card receipt prints it.
std::string buildCheckoutReceipt(CheckoutKind kind, const BillResponse& bill,
                                 const std::optional<model::Store>& store, std::string_view operator_name,
                                 infra::printer::PaperWidth width, std::optional<int64_t> usesLeft);

// The receipt of a stored-value recharge with the gift grants it made.
std::string buildRechargeReceipt(const model::Recharge& recharge, std::string_view nickname, std::string_view phone,
                                 const std::optional<model::Store>& store, std::string_view operator_name,
                                 infra::printer::PaperWidth width, const std::vector<model::GiftGrant>& grants);

}  // namespace tellam::service
