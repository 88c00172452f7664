/*
 * Phone logins live in a map keyed by the digest of their id, and the whole map is copied to a
 * JSON file when it has to survive a restart. NewSessionStore loads that file once; afterwards
 * Create, Get and Delete change the map under mu_, release it and then call Persist where a write
 * is due. That release matters: Persist and Clear take persistMu_ first and mu_ second, so calling
 * Persist with mu_ held would deadlock.
 */
#include "controller/mobile/session_store.h"

#include <nlohmann/json.hpp>

#include "base/time_text.h"
#include "infra/sysinfo/paths.h"
#include "platform/crypto/secure_token.h"
#include "platform/fs/atomic_file.h"

namespace tellam::controller {

namespace fs = platform::fs;
using platform::crypto::Sha256Hex;

namespace {

// A renewal inside this window stays in memory and reaches the file with the next write, whatever
// causes it.
constexpr auto kPersistEvery = std::chrono::seconds(300);

bool IsDigest(const std::string& s) {
    return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

// A null logger is replaced, so log_ can be used without a check. lastPersist_ starts at now, so
// renewals cause no write in the first 300 seconds.
SessionStore::SessionStore(std::shared_ptr<infra::logger::Logger> log, const base::Clock& clock,
                           std::filesystem::path file)
    : log_(log ? std::move(log) : infra::logger::NewDiscard()),
      clock_(clock),
      file_(std::move(file)),
      lastPersist_(clock.Now()) {}

// Replaces the whole map when it finds sessions, so it belongs before the first login, as
// NewSessionStore calls it.
void SessionStore::Restore() {
    if (file_.empty()) return;
    auto text = fs::ReadFile(file_);
    if (!text) {
        if (!fs::IsNotFound(text.error())) {
            log_->Warn("读取手机端会话文件失败，按无会话处理", {{"file", file_.string()}, {"error", text.error()}});
        }
        return;
    }
    // With exceptions off, broken JSON gives a discarded value, which is no array either, so one
    // check covers both kinds of damage.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_array()) {
        log_->Warn("手机端会话文件损坏，已忽略", {{"file", file_.string()}, {"error", "不是会话列表"}});
        return;
    }
    std::map<std::string, Entry> loaded;
    const auto now = clock_.Now();
    for (const auto& s : j) {
        if (!s.is_object()) continue;
        Entry e;
        const std::string digest = s.value("idSha256", "");
        const auto admin = s.find("adminId");
        // An entry that fails a check is skipped and the others still load. The unsigned test
        // keeps out -1 and 1.5, which the conversion below would turn into some other account's
        // id.
        if (!IsDigest(digest) || admin == s.end() || !admin->is_number_unsigned()) continue;
        e.adminID = admin->get<uint64_t>();
        auto expires = base::ParseTimeText(s.value("expiresAt", ""));
        // An expiry equal to now still counts as valid, as it does in Get.
        if (e.adminID == 0 || !expires || *expires < now) continue;
        e.expiresAt = *expires;
        e.username = s.value("username", "");
        e.nickname = s.value("nickname", "");
        e.role = model::Role(s.value("role", ""));
        loaded[digest] = std::move(e);
    }
    if (loaded.empty()) return;
    // Counted before the move, which leaves `loaded` without a dependable size.
    const auto count = loaded.size();
    {
        std::lock_guard lock(mu_);
        byDigest_ = std::move(loaded);
    }
    log_->Info("已恢复手机端会话", {{"count", count}});
}

Result<PhoneSession> SessionStore::Create(const PhoneAccount& account) {
    auto id = platform::crypto::NewToken();
    if (!id) return Fail(Error::Wrap("mobile: 生成安全随机数失败", id.error()));
    PhoneSession s{*id, account.ID, account.Username, account.Nickname, account.Role,
                   clock_.Now() + kPhoneSessionLife};
    {
        std::lock_guard lock(mu_);
        // The map gets the digest only; the id itself leaves with the returned session and cannot
        // be recovered from the store.
        byDigest_[Sha256Hex(s.ID)] = Entry{s.AdminID, s.Username, s.Nickname, s.Role, s.ExpiresAt};
    }
    Persist();
    return s;
}

// Looks up by digest and slides the expiry on each hit: a session made on day 0 and used on day 10
// lasts until day 40.
std::optional<PhoneSession> SessionStore::Get(std::string_view id) {
    if (id.empty()) return std::nullopt;
    const std::string digest = Sha256Hex(id);
    PhoneSession out;
    bool persist = false;
    {
        std::lock_guard lock(mu_);
        auto it = byDigest_.find(digest);
        if (it == byDigest_.end()) return std::nullopt;
        const auto now = clock_.Now();
        if (it->second.expiresAt < now) {
            // No write follows. The entry may stay in the file until the next one, and Restore
            // would drop it by its expiry.
            byDigest_.erase(it);
            return std::nullopt;
        }
        it->second.expiresAt = now + kPhoneSessionLife;
        const Entry& e = it->second;
        // Copied while the lock is held, since another thread may erase the entry once it is
        // released.
        out = PhoneSession{std::string(id), e.adminID, e.username, e.nickname, e.role, e.expiresAt};
        persist = now - lastPersist_ >= kPersistEvery;
    }
    if (persist) Persist();
    return out;
}

void SessionStore::Delete(std::string_view id) {
    if (id.empty()) return;
    bool present = false;
    {
        std::lock_guard lock(mu_);
        // An unknown id removes nothing and so costs no file write.
        present = byDigest_.erase(Sha256Hex(id)) > 0;
    }
    if (present) Persist();
}

Status SessionStore::Clear() {
    // Held over both the clearing and the write, so a Persist already under way finishes first and
    // cannot put old sessions back into the file. Write is called directly because Persist would
    // lock this mutex again.
    std::lock_guard write(persistMu_);
    {
        std::lock_guard lock(mu_);
        byDigest_.clear();
        lastPersist_ = clock_.Now();
    }
    return Write({});
}

void SessionStore::Persist() {
    // Snapshot and write form one step, so an older snapshot cannot overwrite a newer one. mu_ is
    // held for the copy alone, which keeps lookups from waiting on the disk.
    std::lock_guard write(persistMu_);
    std::map<std::string, Entry> snapshot;
    {
        std::lock_guard lock(mu_);
        snapshot = byDigest_;
        // Moved on before the outcome is known: after a failed write, renewals wait another 300
        // seconds before they try again.
        lastPersist_ = clock_.Now();
    }
    // Write logs its own failure; the sessions in memory stay valid.
    if (Status st = Write(snapshot); !st) return;
}

Status SessionStore::Write(const std::map<std::string, Entry>& snapshot) const {
    if (file_.empty()) return Ok();
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [digest, e] : snapshot) {
        list.push_back({{"idSha256", digest},
                        {"adminId", e.adminID},
                        {"username", e.username},
                        {"nickname", e.nickname},
                        {"role", e.role.str()},
                        {"expiresAt", base::FormatTimeText(e.expiresAt)}});
    }
    // Names with invalid UTF-8 get replacement characters; the default handler would throw here.
    const std::string text = list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    Status st = fs::EnsureDir(file_.parent_path());
    // Skipped when the folder could not be made, so the first error is the one logged and
    // returned.
    if (st) st = fs::WriteFileAtomic(file_, text, fs::FileMode::Private);
    if (!st) log_->Warn("写入手机端会话文件失败", {{"file", file_.string()}, {"error", st.error()}});
    return st;
}

std::filesystem::path DefaultSessionFile() {
    const auto dir = infra::sysinfo::DataDir();
    return dir.empty() ? std::filesystem::path() : dir / "mobile-sessions.json";
}

std::shared_ptr<SessionStore> NewSessionStore(std::shared_ptr<infra::logger::Logger> log, const base::Clock& clock,
                                              std::filesystem::path file, const RegisterStop& registerStop) {
    auto store = std::make_shared<SessionStore>(std::move(log), clock, std::move(file));
    store->Restore();
    // The step holds its own reference, so the store stays alive until the exit write has run,
    // even if all other owners are gone.
    if (registerStop) registerStop("phone sessions", [store] { store->Persist(); });
    return store;
}

}  // namespace tellam::controller
