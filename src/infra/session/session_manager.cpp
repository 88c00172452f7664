/*
 * Keeps one login in memory and mirrors it to a JSON file. Set and Clear change both under the
 * exclusive lock, release it and then announce the result, while Restore reads, decodes and checks
 * the file before it publishes anything to memory. A file failure does not undo a change in
 * memory; it is logged and returned. When a token store is bound, Set issues a token into the
 * file, Restore demands it back, and Clear or a login by a different account drops it.
 */
#include "infra/session/session_manager.h"

#include <unistd.h>

#include <cerrno>

#include "infra/sysinfo/paths.h"
#include "platform/fs/atomic_file.h"

namespace tellam::infra::session {
namespace {

namespace fs = platform::fs;

// The system's own error below a file helper's wording, so that our message
// does not repeat the helper's.
const Error& Innermost(const Error& e) {
    // The result points into the chain held by e, so e has to outlive every use of it.
    const Error* cur = &e;
    while (cur->Cause() != nullptr) cur = cur->Cause();
    return *cur;
}

}  // namespace

// A null logger becomes a discarding one, which is why the methods use log_ without a check.
SessionManager::SessionManager(std::shared_ptr<logger::Logger> log, std::filesystem::path file)
    : log_(log ? std::move(log) : logger::NewDiscard()), file_(std::move(file)) {}

std::shared_ptr<SessionManager> NewManager(std::shared_ptr<logger::Logger> log) {
    std::filesystem::path file;
    if (auto base = sysinfo::ConfigDir(); !base.empty()) {
        file = base / "tellam" / "session.json";
    } else if (log) {
        log->Warn("解析用户配置目录失败，登录会话将不会持久化");
    }
    // The warning above has to come first, because log is moved from here. An empty path selects
    // the memory-only mode.
    return std::make_shared<SessionManager>(std::move(log), std::move(file));
}

void SessionManager::SetRestoreTokens(std::shared_ptr<RestoreTokens> tokens) {
    std::unique_lock lock(mu_);
    tokens_ = std::move(tokens);
}

// With no store bound every decoded file is accepted. Otherwise a token that is missing, empty or
// not a string is refused without asking the store, and a failed lookup counts as a refusal.
bool SessionManager::tokenAccepted(const Session& s, std::string_view content) const {
    std::shared_ptr<RestoreTokens> tokens;
    {
        std::shared_lock lock(mu_);
        // Copying the pointer lets the lookup run with mu_ released, so it does not hold up logins
        // or readers.
        tokens = tokens_;
    }
    if (!tokens) return true;
    std::string token;
    try {
        const auto j = nlohmann::json::parse(content);
        if (auto it = j.find("token"); it != j.end() && it->is_string()) token = it->get<std::string>();
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    if (token.empty()) return false;
    auto matches = tokens->Matches(s.AdminID, token);
    if (!matches) {
        log_->Warn("校验会话令牌失败，按未登录处理", {{"error", matches.error()}});
        return false;
    }
    return *matches;
}

// Only an accepted session reaches current_. The other exits leave memory as it was, which at
// start-up means logged out, and still announce an empty session.
std::optional<Session> SessionManager::Restore() {
    if (file_.empty()) {
        emitChanged(Session{});
        return std::nullopt;
    }
    auto content = fs::ReadFile(file_);
    if (!content) {
        if (!fs::IsNotFound(content.error())) {
            log_->Warn("读取会话文件失败，按未登录处理", {{"file", file_.string()}, {"error", content.error()}});
        }
        emitChanged(Session{});
        return std::nullopt;
    }
    auto decoded = SessionFromJson(*content);
    if (!decoded || decoded->AdminID == 0) {
        // Text such as {} decodes but yields id 0. Then why stays empty and the log entry carries
        // no error text.
        std::optional<Error> why;
        if (!decoded) why = decoded.error();
        log_->Warn("会话文件损坏或内容无效，已丢弃", {{"file", file_.string()}, {"error", why}});
        Ignore(removeFile(), "删不掉的坏会话文件下次启动再丢弃");
        emitChanged(Session{});
        return std::nullopt;
    }
    if (!tokenAccepted(*decoded, *content)) {
        log_->Warn("会话文件不是本机登录时写下的，需要重新登录", {{"file", file_.string()}});
        Ignore(removeFile(), "删不掉的会话文件下次启动仍不会被接受");
        emitChanged(Session{});
        return std::nullopt;
    }
    {
        std::unique_lock lock(mu_);
        current_ = *decoded;
    }
    emitChanged(*decoded);
    return *decoded;
}

Status SessionManager::Set(const Session& s) {
    // Invalid UTF-8 in a name is written as the replacement character; the library's default
    // handler would throw instead.
    constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;
    nlohmann::ordered_json j;
    std::string content;
    try {
        // Serialising before the lock means a failure here leaves memory, file and listeners
        // untouched.
        j = nlohmann::ordered_json(s);
        content = j.dump(2, ' ', false, kReplace);
    } catch (const std::exception& e) {
        return Fail(Error::Wrap("序列化会话失败", Error::New(e.what())));
    }
    Status written;
    Session announced;
    {
        std::unique_lock lock(mu_);
        // With 7 logged in and 8 arriving, 7's token is dropped, so an old copy of 7's file no
        // longer restores. This must precede the assignment to current_, which loses the old id.
        if (tokens_ && current_ && current_->AdminID != s.AdminID) {
            Ignore(tokens_->Drop(current_->AdminID), "上一个账号的令牌留着也只配它那份已被替换的会话文件");
        }
        current_ = s;
        if (!file_.empty()) {
            if (tokens_) {
                // Without a token the file restores nothing: the login then
                // holds for this run only.
                if (auto token = tokens_->Issue(s.AdminID)) {
                    j["token"] = *token;
                    content = j.dump(2, ' ', false, kReplace);
                } else {
                    log_->Warn("生成登录会话令牌失败，下次启动需要重新登录", {{"error", token.error()}});
                }
            }
            // Writing while mu_ is held keeps file and memory in step when a login and a logout
            // race.
            written = writeAtomic(content);
            if (!written) log_->Warn("写入会话文件失败，本次会话仅在内存中有效", {{"error", written.error()}});
        }
        announced = *current_;
    }
    emitChanged(announced);
    return written;
}

Status SessionManager::Clear() {
    Status removed;
    {
        std::unique_lock lock(mu_);
        if (tokens_ && current_) {
            // A copy of the file kept from before the logout must not log
            // the account in again.
            if (auto dropped = tokens_->Drop(current_->AdminID); !dropped) {
                log_->Warn("注销时清除会话令牌失败", {{"error", dropped.error()}});
            }
        }
        // Drop needs the id, so the reset comes after it.
        current_.reset();
        removed = removeFile();
    }
    // The logout holds from here on whatever became of the file: windows and
    // pages must hear of it, or they go on showing a login the program no
    // longer honours.
    emitChanged(Session{});
    return removed;
}

std::optional<Session> SessionManager::Current() const {
    std::shared_lock lock(mu_);
    return current_;
}

uint64_t SessionManager::ID() const {
    std::shared_lock lock(mu_);
    return current_ ? current_->AdminID : 0;
}

Status SessionManager::RequireLogin() const {
    if (ID() == 0) return Fail(ErrNotLoggedIn);
    return Ok();
}

void SessionManager::SetEventSink(EventSink sink) {
    std::lock_guard lock(sink_mu_);
    sink_ = std::move(sink);
}

// Expects a non-empty file_. The stage filled in by the helper picks the wording, and stages
// without their own wording return the bare cause.
Status SessionManager::writeAtomic(std::string_view content) const {
    if (auto made = fs::EnsureDir(file_.parent_path()); !made) {
        return Fail(Error::Wrap("创建会话目录失败", made.error()));
    }
    fs::WriteStage stage = fs::WriteStage::None;
    auto written = fs::WriteFileAtomic(file_, content, fs::FileMode::Private, stage);
    if (written) return Ok();
    const Error& cause = Innermost(written.error());
    switch (stage) {
        case fs::WriteStage::Create: return Fail(Error::Wrap("创建临时会话文件失败", cause));
        case fs::WriteStage::Write: return Fail(Error::Wrap("写入临时会话文件失败", cause));
        case fs::WriteStage::Sync: return Fail(Error::Wrap("刷盘会话文件失败", cause));
        case fs::WriteStage::Rename: return Fail(Error::Wrap("替换会话文件失败", cause));
        case fs::WriteStage::Close:
        case fs::WriteStage::None: break;
    }
    return Fail(cause);
}

Status SessionManager::removeFile() const {
    if (file_.empty()) return Ok();
    // unlink refuses a directory, so a folder in the file's place is reported rather than removed.
    if (::unlink(file_.c_str()) == 0) return Ok();
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return Ok();
    const Error cause = Error::FromErrno(file_.string(), err);
    log_->Warn("删除会话文件失败", {{"file", file_.string()}, {"error", cause}});
    return Fail(Error::Wrap("删除会话文件失败", cause));
}

// Call this with mu_ released: a sink that calls ID() would otherwise deadlock. The sink is copied
// out so that it also runs without sink_mu_.
void SessionManager::emitChanged(const Session& s) const {
    EventSink sink;
    {
        std::lock_guard lock(sink_mu_);
        sink = sink_;
    }
    if (sink) sink(s);
}

}  // namespace tellam::infra::session
