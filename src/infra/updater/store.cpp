/*
 * Keeps two facts about update checks, the announced version and the time of the last check, in
 * memory and mirrors them to a small JSON file. The constructor loads the file. Each accepted
 * setter call changes memory under `mu_` and asks for a delayed write, and `Flush` turns the state
 * at that moment into one file replacement. `pending_` links the two halves: it is set when a
 * write is scheduled and cleared by the flush that carries it out. Failures to read or write are
 * logged and not reported to the caller.
 */
#include "infra/updater/store.h"

#include <thread>

#include <nlohmann/json.hpp>

#include "base/time_text.h"
#include "infra/crashlog/crashlog.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/read_file.h"

namespace tellam::infra::updater {

namespace {

Error WriteError(platform::fs::WriteStage stage, const Error& cause) {
    using platform::fs::WriteStage;
    switch (stage) {
        case WriteStage::Create:
            return Error::Wrap("创建临时升级状态文件失败", cause);
        case WriteStage::Write:
            return Error::Wrap("写入临时升级状态文件失败", cause);
        case WriteStage::Sync:
            return Error::Wrap("刷盘升级状态文件失败", cause);
        case WriteStage::Rename:
            return Error::Wrap("替换升级状态文件失败", cause);
        default:
            return cause;
    }
}

}  // namespace

Store::Store(std::shared_ptr<logger::Logger> log, std::filesystem::path path)
    : log_(log ? std::move(log) : logger::NewDiscard()), path_(std::move(path)) {
    if (path_.empty()) {
        log_->Warn("解析用户配置目录失败，升级状态将不会持久化");
        return;
    }
    Load();
}

void Store::Load() {
    auto read = platform::fs::ReadFile(path_);
    if (!read) {
        if (!platform::fs::IsNotFound(read.error())) {
            log_->Warn("读取升级状态失败，本次不恢复", {{"file", path_.string()}, {"error", read.error()}});
        }
        return;
    }
    // Drops the file as a whole, so the next start finds none; the removal is best effort and its
    // error is ignored.
    auto bad = [this](std::string why) {
        log_->Warn("升级状态文件损坏，已丢弃", {{"file", path_.string()}, {"error", why}});
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    };
    // With exceptions turned off, broken JSON comes back as a discarded value, tested on the next
    // line.
    nlohmann::json doc = nlohmann::json::parse(*read, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return bad("不是 JSON 对象");
    // Values collect in locals and reach the members only after every key has passed, so a bad
    // second key cannot leave half a state behind.
    std::string notified;
    TimePoint last{};
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() == "notifiedVersion") {
            if (!it->is_string()) return bad("notifiedVersion 不是文本");
            notified = it->get<std::string>();
        } else if (it.key() == "lastCheckAt") {
            auto t = it->is_string() ? base::ParseTimeTextStrict(it->get<std::string>()) : std::nullopt;
            if (!t) return bad("lastCheckAt 不是 RFC 3339 时间");
            last = *t;
        } else {
            return bad(std::string("未知的键 ").append(it.key()));
        }
    }
    std::lock_guard lock(mu_);
    notified_ = std::move(notified);
    lastCheck_ = last;
}

std::string Store::NotifiedVersion() const {
    std::lock_guard lock(mu_);
    return notified_;
}

Store::TimePoint Store::LastCheck() const {
    std::lock_guard lock(mu_);
    return lastCheck_;
}

void Store::SetNotified(const std::string& version) {
    std::lock_guard lock(mu_);
    if (version == notified_) return;
    notified_ = version;
    ScheduleLocked();
}

void Store::SetLastCheck(TimePoint at) {
    // The zero time means "no check yet", so it must not overwrite a recorded one.
    if (at == TimePoint{}) return;
    std::lock_guard lock(mu_);
    lastCheck_ = at;
    ScheduleLocked();
}

// Call with `mu_` held. While a write is pending, further changes add no thread, because the
// coming flush reads the newest values.
void Store::ScheduleLocked() {
    if (pending_ || path_.empty()) return;
    pending_ = true;
    // The thread holds only a weak reference, so it does not prolong the store's life; a store
    // destroyed during the delay is not written by it. `weak_from_this` needs an owning
    // shared_ptr.
    crashlog::Go(log_, "updater-store-flush", [weak = weak_from_this()] {
        std::this_thread::sleep_for(kWriteDelay);
        if (auto self = weak.lock()) self->Flush();
    });
}

void Store::Flush() {
    crashlog::Guard(log_, "updater-store-flush", [this] {
        std::lock_guard lock(mu_);
        // An explicit flush may have come first; the delayed one then has nothing left to do.
        if (!pending_) return;
        pending_ = false;
        nlohmann::ordered_json doc = nlohmann::ordered_json::object();
        if (!notified_.empty()) doc["notifiedVersion"] = notified_;
        if (lastCheck_ != TimePoint{}) doc["lastCheckAt"] = base::FormatTimeText(lastCheck_);
        if (auto dir = platform::fs::EnsureDir(path_.parent_path()); !dir) {
            log_->Warn("写入升级状态失败", {{"error", Error::Wrap("创建升级状态目录失败", dir.error())}});
            return;
        }
        platform::fs::WriteStage stage = platform::fs::WriteStage::None;
        if (auto st = platform::fs::WriteFileAtomic(path_, doc.dump(2), platform::fs::FileMode::Private, stage); !st) {
            log_->Warn("写入升级状态失败", {{"error", WriteError(stage, st.error())}});
        }
    });
}

}  // namespace tellam::infra::updater
