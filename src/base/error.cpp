#include "base/error.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>

#include <nlohmann/json.hpp>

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

namespace {

std::atomic<DroppedFailureSink> g_dropped_sink{nullptr};

}  // namespace

std::string DroppedFailure::Location() const {
    // The compiler names the file by the build machine's absolute path.
    std::string_view file = where.file_name();
    if (size_t src = file.rfind("/src/"); src != std::string_view::npos) file.remove_prefix(src + 1);
    return std::string(file) + ":" + std::to_string(where.line());
}

void SetDroppedFailureSink(DroppedFailureSink sink) { g_dropped_sink.store(sink); }

void WriteDroppedFailureToStderr(const DroppedFailure& f) {
    std::fprintf(stderr, "tellam: 已忽略的失败（%.*s）: %s [%s]\n", static_cast<int>(f.reason.size()),
                 f.reason.data(), f.error.Text().c_str(), f.Location().c_str());
}

namespace detail {

void ReportDropped(std::string_view reason, const Error& error, std::source_location where) {
    DroppedFailureSink sink = g_dropped_sink.load();
    (sink != nullptr ? sink : &WriteDroppedFailureToStderr)(DroppedFailure{reason, error, where});
}

}  // namespace detail

}  // namespace tellam
