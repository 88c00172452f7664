#pragma once

#include <any>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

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

    // "context: <errno text>" for a failed system call.
    static Error FromErrno(std::string_view context, int errnum);

    const std::string& Text() const;
    const Error* Cause() const;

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
                      nlohmann::json (*to_json)(const std::any&));
    const std::any* PayloadAny() const;

    std::shared_ptr<const Node> node_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = Result<void>;

inline Status Ok() { return {}; }
inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> Fail(std::string text) { return std::unexpected<Error>(Error::New(std::move(text))); }

namespace detail {
template <class P>
nlohmann::json PayloadToJson(const std::any& a) {
    return nlohmann::json(std::any_cast<const P&>(a));
}
}  // namespace detail

template <class P>
Error Error::WithPayload(std::string text, P payload) {
    return Make(std::move(text), nullptr, std::any(std::move(payload)), &detail::PayloadToJson<P>);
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
