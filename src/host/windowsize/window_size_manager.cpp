/*
 * Keeps window sizes by key in memory and mirrors them to a JSON file. The constructor loads the
 * file; Record updates the map and arms one timer, whose run writes the whole map; Reset and the
 * destructor settle whatever is still waiting. One mutex covers the map, the pending flag, the
 * generation and file writes, so a flush and a Reset cannot interleave.
 */
#include "host/windowsize/window_size_manager.h"

#include <system_error>

#include "base/json_error.h"
#include "infra/crashlog/crashlog.h"
#include "infra/sysinfo/paths.h"
#include "platform/fs/atomic_file.h"

namespace tellam::host::windowsize {
namespace {

// All or nothing: one bad entry throws out of the loop and the whole text is refused. A JSON null
// counts as an empty memory, not as damage.
Result<std::map<std::string, Size, std::less<>>> Decode(const std::string& text) {
    std::map<std::string, Size, std::less<>> out;
    try {
        auto j = nlohmann::json::parse(text);
        if (j.is_null()) return out;
        if (!j.is_object()) return Fail("窗口尺寸记忆不是 JSON 对象");
        for (auto& [key, value] : j.items()) out[key] = value.get<Size>();
    } catch (const nlohmann::json::exception& e) {
        return Fail(JsonError(e));
    }
    return out;
}

// Two-space indentation, keys in ascending order, no trailing line break.
std::string Encode(const std::map<std::string, Size, std::less<>>& sizes) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [key, size] : sizes) j[key] = size;
    // Keys are free text; the replace handler substitutes invalid UTF-8, where the default would
    // throw.
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void RemoveQuietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

WindowSizeManager::WindowSizeManager(std::shared_ptr<infra::logger::Logger> log, std::filesystem::path filePath,
                 std::unique_ptr<FlushTimer> timer)
    : log_(log ? std::move(log) : infra::logger::NewDiscard()), filePath_(std::move(filePath)), timer_(std::move(timer)) {
    Load();
}

WindowSizeManager::~WindowSizeManager() {
    // Stop the timer first: a run in progress finishes, none starts later.
    timer_.reset();
    std::lock_guard lock(mu_);
    if (pending_) {
        pending_ = false;
        FlushLocked();
    }
}

void WindowSizeManager::Load() {
    if (filePath_.empty()) return;
    auto text = platform::fs::ReadFile(filePath_);
    if (!text) {
        if (!platform::fs::IsNotFound(text.error())) {
            log_->Warn("读取窗口尺寸记忆失败，本次不恢复", {{"file", filePath_.string()}, {"error", text.error()}});
        }
        return;
    }
    auto sizes = Decode(*text);
    if (!sizes) {
        log_->Warn("窗口尺寸记忆文件损坏，已丢弃", {{"file", filePath_.string()}, {"error", sizes.error()}});
        // Only a file that was read but not understood is removed; one that could not be read
        // stays.
        RemoveQuietly(filePath_);
        return;
    }
    std::lock_guard lock(mu_);
    sizes_ = std::move(*sizes);
}

std::optional<Size> WindowSizeManager::Lookup(std::string_view key) const {
    std::lock_guard lock(mu_);
    auto it = sizes_.find(key);
    if (it == sizes_.end()) return std::nullopt;
    return it->second;
}

void WindowSizeManager::Record(std::string_view key, int width, int height) {
    if (width <= 0 || height <= 0) return;
    std::lock_guard lock(mu_);
    auto it = sizes_.find(key);
    if (it != sizes_.end() && it->second == Size{width, height}) return;
    sizes_.insert_or_assign(std::string(key), Size{width, height});
    // The armed write encodes the map as it is when it runs, so it takes this change along. The
    // delay counts from the first change: changes at 0 and 300 ms both go out at about 400 ms.
    if (pending_) return;
    pending_ = true;
    const std::uint64_t generation = ++generation_;
    timer_->Arm(kFlushDelay, [this, generation] { FlushFromTimer(generation); });
}

void WindowSizeManager::FlushFromTimer(std::uint64_t generation) {
    // A failure inside the timer's run must not end the program.
    infra::crashlog::Guard(log_, "windowsize-flush", [&] {
        std::lock_guard lock(mu_);
        // Record, Reset, Record moves the generation from 1 to 3. A late run of the first write
        // still carries 1 and stops here, although pending_ is true again for the new write.
        if (!pending_ || generation != generation_) return;
        // Cleared before writing, so after a failed write the next changed size arms a new
        // attempt.
        pending_ = false;
        FlushLocked();
    });
}

// The caller holds mu_. Failures are logged, not returned, and the sizes stay in memory.
void WindowSizeManager::FlushLocked() {
    if (filePath_.empty()) return;
    std::string text;
    try {
        text = Encode(sizes_);
    } catch (const std::exception& e) {
        log_->Warn("序列化窗口尺寸失败", {{"error", e.what()}});
        return;
    }
    Status written = [&]() -> Status {
        if (auto dir = platform::fs::EnsureDir(filePath_.parent_path()); !dir) {
            return Fail(Error::Wrap("创建窗口尺寸目录失败", dir.error()));
        }
        return platform::fs::WriteFileAtomic(filePath_, text, platform::fs::FileMode::Private);
    }();
    if (!written) log_->Warn("写入窗口尺寸记忆失败", {{"error", written.error()}});
}

Status WindowSizeManager::Reset() {
    std::lock_guard lock(mu_);
    timer_->Cancel();
    pending_ = false;
    ++generation_;
    sizes_.clear();
    if (filePath_.empty()) return Ok();
    std::error_code ec;
    // A file that does not exist is no error for remove, so resetting twice succeeds.
    std::filesystem::remove(filePath_, ec);
    if (ec) return Fail(Error::Wrap("删除窗口尺寸记忆失败", Error::FromErrno(filePath_.string(), ec.value())));
    return Ok();
}

std::shared_ptr<WindowSizeManager> NewManager(std::shared_ptr<infra::logger::Logger> log) {
    // Replaced here already, because the warning below uses the logger before the constructor
    // could.
    if (!log) log = infra::logger::NewDiscard();
    std::filesystem::path path;
    if (infra::sysinfo::ConfigDir().empty()) {
        log->Warn("解析用户配置目录失败，窗口尺寸将不会持久化");
    } else {
        path = infra::sysinfo::DataDir() / "windowsize.json";
    }
    return std::make_shared<WindowSizeManager>(std::move(log), std::move(path), NewThreadFlushTimer());
}

}  // namespace tellam::host::windowsize
