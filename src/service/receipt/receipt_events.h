#pragma once

// The events of the receipt queue, which the pages read as they are.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "infra/validator/schema.h"
#include "model/enums.h"

namespace tellam::service {

inline constexpr std::string_view kReceiptPrintOffline = "receipt-print-offline";
inline constexpr std::string_view kReceiptPrintFailed = "receipt-print-failed";

// The page a receipt was printed for: the till's bill or a recharge. The
// pages' print question and failure notice name it.
struct ReceiptTarget : model::TextEnum<ReceiptTarget> {
    using TextEnum::TextEnum;
    static constexpr std::string_view kPos = "pos", kRecharge = "recharge";
    static constexpr std::array kValues{kPos, kRecharge};
    static constexpr std::string_view kDefault = kPos;
};

// Event "receipt-print-offline": a receipt held while its printer is not
// ready; the page asks whether to send it anyway and answers with the token.
struct ReceiptPrintOffline {
    std::string Token;
    ReceiptTarget Target;
    uint64_t Ref = 0;    // the bill or recharge id
    std::string Printer;
    std::string Message;

    bool operator==(const ReceiptPrintOffline&) const = default;

    static constexpr auto Schema() {
        using R = ReceiptPrintOffline;
        namespace v = infra::validator;
        return v::Record<R>("ReceiptPrintOffline", v::Field("Token", &R::Token, "token"),
                            v::Field("Target", &R::Target, "target"), v::Field("Ref", &R::Ref, "ref"),
                            v::Field("Printer", &R::Printer, "printer"), v::Field("Message", &R::Message, "message"));
    }
};

// Event "receipt-print-failed": a receipt that did not print (or never
// will); the page shows the message.
struct ReceiptPrintFailed {
    ReceiptTarget Target;
    uint64_t Ref = 0;
    std::string Printer;
    std::string Message;
    uint32_t JobID = 0;  // the spooler's job, 0 when none was made

    bool operator==(const ReceiptPrintFailed&) const = default;

    static constexpr auto Schema() {
        using R = ReceiptPrintFailed;
        namespace v = infra::validator;
        return v::Record<R>("ReceiptPrintFailed", v::Field("Target", &R::Target, "target"),
                            v::Field("Ref", &R::Ref, "ref"), v::Field("Printer", &R::Printer, "printer"),
                            v::Field("Message", &R::Message, "message"), v::Field("JobID", &R::JobID, "jobId"));
    }
};

}  // namespace tellam::service
