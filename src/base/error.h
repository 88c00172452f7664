#pragma once

#include <any>
#include <cstddef>
#include <expected>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

// Only the declarations: the JSON form of an error is built where it is used,
// and most units that handle errors never need the whole JSON library.
#include <nlohmann/json_fwd.hpp>

namespace tellam {

// An immutable error value: a complete Chinese sentence for the user, an
// optional cause, an identity and an optional payload. Copies share one node,
// so a namespace-level sentinel keeps its identity wherever it travels and
// `Is` can compare by identity along the cause chain.
class Error {
public:
    // A new error with its own identity.
    static Error New(std::string text);

    // "context: cause", with the cause kept attached.
    static Error Wrap(std::string_view context, const Error& cause);

    // An error whose whole text the caller wrote (for formats that place the
    // cause somewhere else than at the end), with the cause kept attached.
    static Error WithCause(std::string text, const Error& cause);

    // An error carrying a structured payload (a validation result, say). The
    // payload's JSON form is what pages receive as the error's cause.
    template <class P>
    static Error WithPayload(std::string text, P payload);
    // The same with `cause` kept attached (a failure that has a reason of
    // its own for the caller and a cause underneath).
    template <class P>
    static Error WithPayload(std::string text, P payload, const Error& cause);

    // "context: <reason>" for a failed system call: the reason in the
    // operator's words (SystemError), the system's own text as its detail.
    static Error FromErrno(std::string_view context, int errnum);

    // An error the operator reads as `text` while `detail`, the untranslated
    // words of the system or a library it came from, goes only to the log.
    static Error WithDetail(std::string text, std::string detail);
    // The same with `cause` kept attached (a sentinel the failure belongs to).
    static Error WithDetail(std::string text, std::string detail, const Error& cause);

    const std::string& Text() const;
    const Error* Cause() const;

    // The text for the log: Text(), followed by the details found along the
    // cause chain ("text [detail; detail]"), so that nothing a library said
    // is lost although the operator never reads it.
    std::string LogText() const;
    // The details alone, joined by "; " (empty when there are none).
    std::string Details() const;

    // Whether this error or any error in its cause chain is `sentinel`.
    bool Is(const Error& sentinel) const;

    // The first payload of type P along the cause chain, or null.
    template <class P>
    const P* As() const;

    // The JSON form of the error: its payload's JSON when it has one (along
    // the cause chain), otherwise an empty object.
    nlohmann::json ToJson() const;

    bool SameIdentity(const Error& other) const { return node_ == other.node_; }

private:
    struct Node;
    explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    static Error Make(std::string text, const Error* cause, std::any payload,
                      nlohmann::json (*to_json)(const std::any&), std::string detail = {});
    const std::any* PayloadAny() const;

    std::shared_ptr<const Node> node_;
};

// The reason of a failed system call in the operator's words ("目标是一个文件夹"
// for EISDIR), with the system's text ("Is a directory") as its detail. Every
// errno that reaches an error is worded here.
Error SystemError(int errnum);

// What every fallible function returns: a value or the Error that prevented
// it. The class exists for its attribute: a Result left unused is a warning,
// and the build makes that warning an error (cmake/warnings.cmake), so a
// failure is either handled, passed on, or dropped through `Ignore` with its
// reason. Everything else is std::expected's.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
    using Base = std::expected<T, Error>;

public:
    using Base::Base;
    using Base::operator=;
    // A plain std::expected of the same kind (from a generic helper) converts.
    Result(const Base& b) : Base(b) {}
    Result(Base&& b) : Base(std::move(b)) {}
};
using Status = Result<void>;

inline Status Ok() { return {}; }
inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> Fail(std::string text) { return std::unexpected<Error>(Error::New(std::move(text))); }

// Why a failure is dropped on purpose: a text written at the call site (the
// constructor only takes a non-empty literal), so every drop says its reason.
class DropReason {
public:
    template <std::size_t N>
    consteval DropReason(const char (&text)[N]) : text_(text, N - 1) {
        static_assert(N > 1, "a dropped failure needs its reason");
    }
    std::string_view Text() const { return text_; }

private:
    std::string_view text_;
};

// A failure Ignore dropped, as its sink receives it.
struct DroppedFailure {
    std::string_view reason;
    const Error& error;
    std::source_location where;

    // "src/host/app.cpp:182": the source path from the tree's own "src/" on.
    std::string Location() const;
};
using DroppedFailureSink = void (*)(const DroppedFailure&);

// Where Ignore reports what it drops. Base has no logger: the default writes
// one line to standard error, and the program's logger installs itself here
// (infra/logger). Null restores the default.
void SetDroppedFailureSink(DroppedFailureSink sink);
// The default sink.
void WriteDroppedFailureToStderr(const DroppedFailure& f);

namespace detail {
void ReportDropped(std::string_view reason, const Error& error, std::source_location where);

// The return type is a template parameter so that only the units that create
// a payload error need the complete JSON type.
template <class P, class Json = nlohmann::json>
Json PayloadToJson(const std::any& a) {
    return Json(std::any_cast<const P&>(a));
}
}  // namespace detail

// The one way to drop a failure on purpose: a failed `result` is reported
// with `why` and where the drop happened, then forgotten; a success is
// dropped silently.
template <class T>
void Ignore(const Result<T>& result, DropReason why,
            std::source_location where = std::source_location::current()) {
    if (!result) detail::ReportDropped(why.Text(), result.error(), where);
}

template <class P>
Error Error::WithPayload(std::string text, P payload) {
    return Make(std::move(text), nullptr, std::any(std::move(payload)), &detail::PayloadToJson<P>);
}

template <class P>
Error Error::WithPayload(std::string text, P payload, const Error& cause) {
    return Make(std::move(text), &cause, std::any(std::move(payload)), &detail::PayloadToJson<P>);
}

template <class P>
const P* Error::As() const {
    for (const Error* e = this; e != nullptr; e = e->Cause()) {
        if (const std::any* a = e->PayloadAny()) {
            if (const P* p = std::any_cast<P>(a)) return p;
        }
    }
    return nullptr;
}

}  // namespace tellam

// Propagation helpers: `auto v = TL_TRY(f());` unwraps a Result or returns its
// error from the enclosing function; `TL_CHECK(g());` does the same for Status.
#define TL_TRY(expr)                                                          \
    ({                                                                        \
        auto _tl_result = (expr);                                             \
        if (!_tl_result) return std::unexpected(std::move(_tl_result).error()); \
        std::move(*_tl_result);                                               \
    })

#define TL_CHECK(expr)                                                        \
    do {                                                                      \
        auto _tl_status = (expr);                                             \
        if (!_tl_status) return std::unexpected(std::move(_tl_status).error()); \
    } while (0)
