/*
 * Turns the event payload records into JSON and back for both nlohmann::json and ordered_json. A
 * Fields overload per record pairs keys with members, and EncodeValue and DecodeValue recurse
 * through those pairs, choosing a branch by field type at compile time. The macro at the end wraps
 * the two in the to_json and from_json functions that nlohmann finds by argument type. Decoding
 * carries a path along, so that a refusal names the exact field.
 */
#include "host/event_payloads.h"

#include <limits>
#include <type_traits>

#include <fmt/format.h>

namespace tellam::host {
namespace {

// Ignoring const lets one overload serve the encoder, which passes a const record, and the
// decoder, which writes into it. The match is otherwise exact: a derived type does not satisfy it.
template <class V, class T>
concept Is = std::is_same_v<std::remove_const_t<V>, T>;

// Each record lists its fields once, with their JSON keys in order; the
// encoder and the decoder both walk that list.
template <Is<ReceiptPrintFailed> V, class F>
void Fields(V& v, F&& f) {
    f("target", v.Target); f("ref", v.Ref); f("printer", v.Printer); f("message", v.Message); f("jobId", v.JobID);
}
template <Is<ReceiptPrintOffline> V, class F>
void Fields(V& v, F&& f) {
    f("token", v.Token); f("target", v.Target); f("ref", v.Ref); f("printer", v.Printer); f("message", v.Message);
}
template <Is<PosTimesCardCheckout> V, class F>
void Fields(V& v, F&& f) {
    f("requestId", v.RequestID); f("memberId", v.MemberID); f("itemId", v.ItemID); f("cardId", v.CardID); f("hint", v.Hint);
}
template <Is<ConsumeItemPickerContext> V, class F>
void Fields(V& v, F&& f) {
    f("requestId", v.RequestID); f("opener", v.Opener); f("memberId", v.MemberID); f("itemIds", v.ItemIDs);
}
template <Is<ConsumeItemPickerConfirmed> V, class F>
void Fields(V& v, F&& f) {
    f("requestId", v.RequestID); f("itemIds", v.ItemIDs);
}
template <Is<MemberPickerContext> V, class F>
void Fields(V& v, F&& f) {
    f("requestId", v.RequestID); f("opener", v.Opener); f("memberId", v.MemberID);
}
template <Is<MemberPickerSelected> V, class F>
void Fields(V& v, F&& f) {
    f("requestId", v.RequestID); f("memberId", v.MemberID);
}
template <Is<EmployeePickerContext> V, class F>
void Fields(V& v, F&& f) {
    f("requestId", v.RequestID); f("opener", v.Opener); f("employeeIds", v.EmployeeIDs);
}
template <Is<EmployeePickerConfirmed> V, class F>
void Fields(V& v, F&& f) {
    f("requestId", v.RequestID); f("employeeIds", v.EmployeeIDs);
}
template <Is<CheckoutCommissionShare> V, class F>
void Fields(V& v, F&& f) {
    f("employeeId", v.EmployeeID); f("shareBp", v.ShareBp);
}
template <Is<CheckoutCommissionDraft> V, class F>
void Fields(V& v, F&& f) {
    // The order of these calls is the key order in ordered_json output; plain json sorts its keys,
    // whatever the order here.
    f("performanceMode", v.PerformanceMode); f("performanceAmount", v.PerformanceAmount);
    f("commissionMode", v.CommissionMode); f("commissionRateBp", v.CommissionRateBp);
    f("fixedAmount", v.FixedAmount); f("shares", v.Shares);
}
template <Is<CheckoutCommissionContext> V, class F>
void Fields(V& v, F&& f) {
    f("requestId", v.RequestID); f("opener", v.Opener); f("scene", v.Scene); f("actualAmount", v.ActualAmount);
    f("memberName", v.MemberName); f("employeeIds", v.EmployeeIDs); f("commission", v.Commission);
}
template <Is<CheckoutCommissionConfirmed> V, class F>
void Fields(V& v, F&& f) {
    f("requestId", v.RequestID); f("employeeIds", v.EmployeeIDs); f("commission", v.Commission);
}
// The dismiss types of the single pickers derive from this record and have no overload of their
// own. They convert to the base when encoded or decoded, so a refusal names PickerDismiss.
template <Is<PickerDismiss> V, class F>
void Fields(V& v, F&& f) {
    f("opener", v.Opener);
}
template <Is<ActivatePayload> V, class F>
void Fields(V& v, F&& f) {
    f("name", v.Name); f("route", v.Route);
}
template <Is<FilesDroppedPayload> V, class F>
void Fields(V& v, F&& f) {
    f("window", v.Window); f("filenames", v.Filenames); f("x", v.X); f("y", v.Y);
    f("elementId", v.ElementID); f("dropTarget", v.DropTarget); f("classList", v.ClassList);
}
template <Is<Opened> V, class F>
void Fields(V& v, F&& f) {
    f("title", v.Title); f("handle", v.Handle);
}

// True for a type that has a Fields overload. A new record becomes encodable and decodable, also
// when nested in another, once it has one.
template <class T>
concept Record = requires(T& v) { Fields(v, [](const char*, auto&) {}); };

template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

template <class J, class T>
J EncodeValue(const T& v) {
    if constexpr (Record<T>) {
        J j = J::object();
        Fields(v, [&j](const char* key, const auto& field) { j[key] = EncodeValue<J>(field); });
        return j;
    } else if constexpr (IsOptional<T>::value) {
        // An empty optional keeps its key with a null value, instead of dropping the key.
        return v ? EncodeValue<J>(*v) : J(nullptr);
    } else if constexpr (IsVector<T>::value) {
        // Starting from an array makes an empty list come out as []; a default-constructed value
        // would stay null.
        J a = J::array();
        for (const auto& e : v) a.push_back(EncodeValue<J>(e));
        return a;
    } else {
        return J(v);
    }
}

// 302 is the id nlohmann gives its own wrong-type errors, so callers catch both kinds alike. A bad
// share yields the path "CheckoutCommissionConfirmed.commission.shares[0].shareBp".
[[noreturn]] void Refuse(const std::string& path, const char* expected) {
    throw nlohmann::json::type_error::create(302, fmt::format("{} 应为{}", path, expected), nullptr);
}

// A null leaves the zero value in place (as it does for a missing key).
template <class J, class T>
void DecodeValue(const J& j, const std::string& path, T& out) {
    if (j.is_null()) return;
    if constexpr (Record<T>) {
        if (!j.is_object()) Refuse(path, "对象");
        Fields(out, [&](const char* key, auto& field) {
            auto it = j.find(key);
            // Keys are looked up from the record's side, so unknown keys in the object are never
            // visited. Fields decoded before a refusal stay written in `out`.
            if (it != j.end()) DecodeValue(*it, path + "." + key, field);
        });
    } else if constexpr (IsOptional<T>::value) {
        // A null has already returned above, so the optional is filled for any other accepted
        // value. An empty object gives a draft of zero values, not an empty optional.
        typename T::value_type v{};
        DecodeValue(j, path, v);
        out = std::move(v);
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) Refuse(path, "列表");
        // The elements start at zero, so a null inside the list keeps its place: [4,null] becomes
        // {4, 0}. `out` is replaced only after every element has decoded.
        T list(j.size());
        for (size_t i = 0; i < j.size(); ++i) DecodeValue(j[i], fmt::format("{}[{}]", path, i), list[i]);
        out = std::move(list);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) Refuse(path, "文本");
        out = j.template get<std::string>();
    } else if constexpr (std::is_unsigned_v<T>) {
        // Ids: whole numbers from 0 up; a negative or fractional number is
        // refused instead of wrapping round.
        bool ok = j.is_number_unsigned() || (j.is_number_integer() && j.template get<std::int64_t>() >= 0);
        // The sign check comes first because reading -1 as unsigned would wrap to a huge id. The
        // limit is that of the field: 4294967296 fits a 64-bit id but is refused for the 32-bit
        // jobId.
        if (!ok || j.template get<std::uint64_t>() > std::numeric_limits<T>::max()) Refuse(path, "非负整数");
        out = static_cast<T>(j.template get<std::uint64_t>());
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        // nlohmann stores parsed non-negative integers as unsigned, so 9223372036854775808 counts
        // as an integer although it is one above the int64 maximum. Without the second condition
        // it would turn negative.
        bool ok = j.is_number_integer() &&
                  !(j.is_number_unsigned() &&
                    j.template get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
        if (!ok) Refuse(path, "整数");
        out = j.template get<std::int64_t>();
    } else {
        // The condition depends on T, so it fires only when a field of an unsupported type is
        // really decoded, and then at compile time.
        static_assert(!sizeof(T), "no decoder for this field type");
    }
}

}  // namespace

// from_json resets the record first, because decoding leaves fields with missing or null keys
// untouched and a reused object would keep its old values. #T supplies the root of the error path.
#define TELLAM_UI_PAYLOAD_JSON(T)                                                                  \
    void to_json(nlohmann::json& j, const T& v) { j = EncodeValue<nlohmann::json>(v); }            \
    void to_json(nlohmann::ordered_json& j, const T& v) { j = EncodeValue<nlohmann::ordered_json>(v); } \
    void from_json(const nlohmann::json& j, T& v) { v = T{}; DecodeValue(j, #T, v); }              \
    void from_json(const nlohmann::ordered_json& j, T& v) { v = T{}; DecodeValue(j, #T, v); }

// Defines the functions the header declares from the same list. A listed record without a Fields
// overload fails to compile at the static_assert in DecodeValue.
TELLAM_UI_PAYLOAD_RECORDS(TELLAM_UI_PAYLOAD_JSON)

#undef TELLAM_UI_PAYLOAD_JSON

}  // namespace tellam::host
