#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The payload records of the application events. JSON keys are the pages'
// keys, written in field order. Decoding follows what a page may send: a
// missing key or a null leaves the field at its zero value, unknown keys are
// ignored, and a value of the wrong type (a negative or fractional id, a
// number where text belongs) is refused with nlohmann::json::type_error.
namespace tellam::host {

// A receipt print job that failed; `Target` is the page kind the receipt
// belongs to ("pos" or "recharge").
struct ReceiptPrintFailed {
    std::string Target;
    std::uint64_t Ref = 0;  // bill or recharge id
    std::string Printer;
    std::string Message;
    std::uint32_t JobID = 0;  // the spooler's job id
    bool operator==(const ReceiptPrintFailed&) const = default;
};

// A receipt held because the printer is not ready; `Token` is the key under
// which it waits for the operator's choice.
struct ReceiptPrintOffline {
    std::string Token;
    std::string Target;
    std::uint64_t Ref = 0;
    std::string Printer;
    std::string Message;
    bool operator==(const ReceiptPrintOffline&) const = default;
};

struct PosTimesCardCheckout {
    std::string RequestID;
    std::uint64_t MemberID = 0;
    std::uint64_t ItemID = 0;  // the service item
    std::uint64_t CardID = 0;  // the count card
    std::string Hint;
    bool operator==(const PosTimesCardCheckout&) const = default;
};

struct ConsumeItemPickerContext {
    std::string RequestID;
    std::string Opener;  // the opener's window name
    std::uint64_t MemberID = 0;
    std::vector<std::uint64_t> ItemIDs;  // the items already chosen
    bool operator==(const ConsumeItemPickerContext&) const = default;
};

struct ConsumeItemPickerConfirmed {
    std::string RequestID;
    std::vector<std::uint64_t> ItemIDs;
    bool operator==(const ConsumeItemPickerConfirmed&) const = default;
};

struct MemberPickerContext {
    std::string RequestID;
    std::string Opener;
    std::uint64_t MemberID = 0;  // the member currently chosen
    bool operator==(const MemberPickerContext&) const = default;
};

struct MemberPickerSelected {
    std::string RequestID;
    std::uint64_t MemberID = 0;
    bool operator==(const MemberPickerSelected&) const = default;
};

struct EmployeePickerContext {
    std::string RequestID;
    std::string Opener;
    std::vector<std::uint64_t> EmployeeIDs;
    bool operator==(const EmployeePickerContext&) const = default;
};

struct EmployeePickerConfirmed {
    std::string RequestID;
    std::vector<std::uint64_t> EmployeeIDs;
    bool operator==(const EmployeePickerConfirmed&) const = default;
};

struct CheckoutCommissionShare {
    std::uint64_t EmployeeID = 0;
    std::int64_t ShareBp = 0;  // basis points
    bool operator==(const CheckoutCommissionShare&) const = default;
};

// A commission set by hand at the till; the modes and their values are those
// of the commission plans.
struct CheckoutCommissionDraft {
    std::string PerformanceMode;
    std::int64_t PerformanceAmount = 0;  // fen
    std::string CommissionMode;
    std::int64_t CommissionRateBp = 0;  // basis points
    std::int64_t FixedAmount = 0;       // fen
    std::vector<CheckoutCommissionShare> Shares;
    bool operator==(const CheckoutCommissionDraft&) const = default;
};

struct CheckoutCommissionContext {
    std::string RequestID;
    std::string Opener;
    std::string Scene;  // the kind of sale
    std::int64_t ActualAmount = 0;  // fen
    std::string MemberName;
    std::vector<std::uint64_t> EmployeeIDs;
    std::optional<CheckoutCommissionDraft> Commission;  // null: none set
    bool operator==(const CheckoutCommissionContext&) const = default;
};

struct CheckoutCommissionConfirmed {
    std::string RequestID;
    std::vector<std::uint64_t> EmployeeIDs;
    std::optional<CheckoutCommissionDraft> Commission;
    bool operator==(const CheckoutCommissionConfirmed&) const = default;
};

// An opener that gives up its picker request; `Opener` is its window name.
// One type per picker, so that each event keeps a payload type of its own.
struct PickerDismiss {
    std::string Opener;
    bool operator==(const PickerDismiss&) const = default;
};
struct ConsumeItemPickerDismiss : PickerDismiss {};
struct MemberPickerDismiss : PickerDismiss {};
struct EmployeePickerDismiss : PickerDismiss {};
struct CheckoutCommissionDismiss : PickerDismiss {};

// A spare window taken into use: the page named `Name` goes to `Route`.
struct ActivatePayload {
    std::string Name;
    std::string Route;
    bool operator==(const ActivatePayload&) const = default;
};

struct FilesDroppedPayload {
    std::string Window;
    std::vector<std::string> Filenames;  // full paths
    std::int64_t X = 0;
    std::int64_t Y = 0;
    std::string ElementID;
    std::string DropTarget;
    std::vector<std::string> ClassList;
    bool operator==(const FilesDroppedPayload&) const = default;
};

// A WeChat chat window that the operator opened.
struct Opened {
    std::string Title;
    std::uint64_t Handle = 0;  // native window handle
    bool operator==(const Opened&) const = default;
};

// Every payload record with a JSON form of its own.
#define TELLAM_UI_PAYLOAD_RECORDS(X) \
    X(ReceiptPrintFailed)             \
    X(ReceiptPrintOffline)            \
    X(PosTimesCardCheckout)           \
    X(ConsumeItemPickerContext)       \
    X(ConsumeItemPickerConfirmed)     \
    X(MemberPickerContext)            \
    X(MemberPickerSelected)           \
    X(EmployeePickerContext)          \
    X(EmployeePickerConfirmed)        \
    X(CheckoutCommissionShare)        \
    X(CheckoutCommissionDraft)        \
    X(CheckoutCommissionContext)      \
    X(CheckoutCommissionConfirmed)    \
    X(PickerDismiss)                  \
    X(ActivatePayload)                \
    X(FilesDroppedPayload)            \
    X(Opened)

#define TELLAM_UI_PAYLOAD_JSON_DECL(T)                   \
    void to_json(nlohmann::json& j, const T& v);         \
    void to_json(nlohmann::ordered_json& j, const T& v); \
    void from_json(const nlohmann::json& j, T& v);       \
    void from_json(const nlohmann::ordered_json& j, T& v);

TELLAM_UI_PAYLOAD_RECORDS(TELLAM_UI_PAYLOAD_JSON_DECL)

#undef TELLAM_UI_PAYLOAD_JSON_DECL

}  // namespace tellam::host
