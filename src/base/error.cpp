#include "base/error.h"

#include <cstring>
#include <optional>

namespace tellam {

struct Error::Node {
    std::string text;
    std::optional<Error> cause;
    std::any payload;
    nlohmann::json (*to_json)(const std::any&) = nullptr;
};

Error Error::Make(std::string text, const Error* cause, std::any payload,
                  nlohmann::json (*to_json)(const std::any&)) {
    auto node = std::make_shared<Node>();
    node->text = std::move(text);
    if (cause != nullptr) node->cause = *cause;
    node->payload = std::move(payload);
    node->to_json = to_json;
    return Error(std::move(node));
}

Error Error::New(std::string text) { return Make(std::move(text), nullptr, {}, nullptr); }

Error Error::Wrap(std::string_view context, const Error& cause) {
    std::string text(context);
    text += ": ";
    text += cause.Text();
    return Make(std::move(text), &cause, {}, nullptr);
}

Error Error::WithCause(std::string text, const Error& cause) {
    return Make(std::move(text), &cause, {}, nullptr);
}

Error Error::FromErrno(std::string_view context, int errnum) {
    char buf[256];
    // GNU strerror_r returns the text, which may or may not live in buf.
    const char* msg = strerror_r(errnum, buf, sizeof buf);
    return Wrap(context, New(msg));
}

const std::string& Error::Text() const { return node_->text; }

const Error* Error::Cause() const {
    return node_->cause ? &*node_->cause : nullptr;
}

bool Error::Is(const Error& sentinel) const {
    for (const Error* e = this; e != nullptr; e = e->Cause()) {
        if (e->node_ == sentinel.node_) return true;
    }
    return false;
}

const std::any* Error::PayloadAny() const {
    return node_->payload.has_value() ? &node_->payload : nullptr;
}

nlohmann::json Error::ToJson() const {
    for (const Error* e = this; e != nullptr; e = e->Cause()) {
        if (e->node_->to_json != nullptr) return e->node_->to_json(e->node_->payload);
    }
    return nlohmann::json::object();
}

}  // namespace tellam
