/*
 * Builds immutable error values and reads them back. The functions that create an error all end in
 * Make, which fills one shared node; wrapping puts a new node on top of the cause, so an error is
 * a chain that the lookups walk from the outermost node down. A failed system call is worded for
 * the operator, with the system's text kept as a detail that Text() leaves out. Failures dropped
 * through Ignore go to a process-wide sink held in an atomic pointer, with standard error as the
 * fallback.
 */
#include "base/error.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <nlohmann/json.hpp>

namespace tellam {

// What the copies of an Error share. It is const once Make hands it out, and its address is the
// error's identity.
struct Error::Node {
    std::string text;
    std::optional<Error> cause;
    std::any payload;
    // Knows the payload's type, which std::any has erased; null when the error was made without a
    // payload.
    nlohmann::json (*to_json)(const std::any&) = nullptr;
    std::string detail;
};

Error Error::Make(std::string text, const Error* cause, std::any payload,
                  nlohmann::json (*to_json)(const std::any&), std::string detail) {
    auto node = std::make_shared<Node>();
    node->detail = std::move(detail);
    node->text = std::move(text);
    // Copies the cause's pointer, not its node, so a sentinel below keeps its identity and its
    // node lives as long as this error.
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

// The detail sits on the inner error; the wrapper has none of its own, and LogText() finds it
// along the chain.
Error Error::FromErrno(std::string_view context, int errnum) { return Wrap(context, SystemError(errnum)); }

Error Error::WithDetail(std::string text, std::string detail) {
    return Make(std::move(text), nullptr, {}, nullptr, std::move(detail));
}

Error Error::WithDetail(std::string text, std::string detail, const Error& cause) {
    return Make(std::move(text), &cause, {}, nullptr, std::move(detail));
}

// The reference is valid while some Error still holds this node.
const std::string& Error::Text() const { return node_->text; }

std::string Error::Details() const {
    std::string details;
    for (const Error* e = this; e != nullptr; e = e->Cause()) {
        if (e->node_->detail.empty()) continue;
        if (!details.empty()) details += "; ";
        details += e->node_->detail;
    }
    return details;
}

std::string Error::LogText() const {
    std::string details = Details();
    if (details.empty()) return node_->text;
    return node_->text + " [" + details + "]";
}

namespace {

// The reasons an operator may meet, in words that tell what to look at.
const char* ErrnoReason(int errnum) {
    switch (errnum) {
        case ENOENT: return "文件或文件夹不存在";
        case ENOTDIR: return "路径中有一段不是文件夹";
        case EISDIR: return "目标是一个文件夹";
        case EEXIST: return "文件已存在";
        case ENOTEMPTY: return "文件夹不是空的";
        case EACCES:
        case EPERM: return "没有访问权限";
        case EROFS: return "所在磁盘是只读的";
        case ENOSPC: return "磁盘空间不足";
        case EDQUOT: return "超出了磁盘配额";
        case EFBIG: return "文件太大";
        case ENAMETOOLONG: return "文件名太长";
        case ELOOP: return "路径中的链接太多";
        case EXDEV: return "不能跨磁盘移动文件";
        case EBUSY:
        case ETXTBSY: return "文件正被占用";
        case EMFILE:
        case ENFILE: return "同时打开的文件太多";
        case ENOMEM: return "内存不足";
        case EIO: return "读写磁盘时出错";
        case EAGAIN: return "资源暂时不可用，请稍后再试";
        case EINTR: return "操作被中断";
        case EINVAL: return "参数无效";
        case EBADF: return "文件未打开";
        case EPIPE:
        case ECONNRESET: return "连接已断开";
        case ECONNREFUSED: return "连接被拒绝";
        case ETIMEDOUT: return "操作超时";
        case EADDRINUSE: return "端口已被占用";
        case EADDRNOTAVAIL: return "地址不可用";
        case ENETUNREACH:
        case EHOSTUNREACH: return "网络不可达";
        case ENODEV:
        case ENXIO: return "设备不存在";
        case ENOSYS:
        case EOPNOTSUPP: return "系统不支持该操作";
        default: return nullptr;
    }
}

}  // namespace

Error SystemError(int errnum) {
    char buf[256];
    // GNU strerror_r returns the text, which may or may not live in buf.
    const char* system = strerror_r(errnum, buf, sizeof buf);
    const char* reason = ErrnoReason(errnum);
    // An errno without a wording is still told apart by its number: 133 reads "系统错误（错误码 133）".
    std::string text = reason != nullptr ? reason : "系统错误（错误码 " + std::to_string(errnum) + "）";
    return Error::WithDetail(std::move(text), system);
}

const Error* Error::Cause() const {
    return node_->cause ? &*node_->cause : nullptr;
}

// Compares nodes, not texts: two errors made by separate New calls do not match, even with the
// same words.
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
        // The outermost payload wins. The function was set together with the payload of the same
        // node, so its cast meets the type it was made for.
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
    // The last "/src/" counts, and + 1 drops its leading slash: "/x/src/y/src/base/a.cpp" becomes
    // "src/base/a.cpp". A path without it stays whole.
    if (size_t src = file.rfind("/src/"); src != std::string_view::npos) file.remove_prefix(src + 1);
    return std::string(file) + ":" + std::to_string(where.line());
}

void SetDroppedFailureSink(DroppedFailureSink sink) { g_dropped_sink.store(sink); }

void WriteDroppedFailureToStderr(const DroppedFailure& f) {
    // A string_view need not end in a null byte, so the reason is printed by its length.
    std::fprintf(stderr, "tellam: 已忽略的失败（%.*s）: %s [%s]\n", static_cast<int>(f.reason.size()),
                 f.reason.data(), f.error.LogText().c_str(), f.Location().c_str());
}

namespace detail {

void ReportDropped(std::string_view reason, const Error& error, std::source_location where) {
    // Loaded once, so the null test and the call see the same sink even if another thread swaps it
    // in between.
    DroppedFailureSink sink = g_dropped_sink.load();
    (sink != nullptr ? sink : &WriteDroppedFailureToStderr)(DroppedFailure{reason, error, where});
}

}  // namespace detail

}  // namespace tellam
