#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tellam::platform::sql {

// Prepared statements of one connection by their SQL text, the least
// recently used one closed when the cache is full. `Close` is the backend's
// finaliser.
template <class Stmt, void (*Close)(Stmt*)>
class StmtCache {
public:
    explicit StmtCache(size_t capacity = 64) : capacity_(capacity) {}
    StmtCache(const StmtCache&) = delete;
    StmtCache& operator=(const StmtCache&) = delete;
    ~StmtCache() { Clear(); }

    Stmt* Find(std::string_view sql) {
        auto it = map_.find(sql);
        if (it == map_.end()) return nullptr;
        it->second.used = ++clock_;
        return it->second.stmt;
    }

    void Put(std::string_view sql, Stmt* stmt) {
        if (map_.size() >= capacity_) EvictOldest();
        map_[std::string(sql)] = Entry{stmt, ++clock_};
    }

    // Forgets (and closes) the statement of `sql`, after a failure that may
    // have left it unusable.
    void Drop(std::string_view sql) {
        auto it = map_.find(sql);
        if (it == map_.end()) return;
        Close(it->second.stmt);
        map_.erase(it);
    }

    void Clear() {
        for (auto& [sql, e] : map_) Close(e.stmt);
        map_.clear();
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Entry {
        Stmt* stmt = nullptr;
        uint64_t used = 0;
    };

    void EvictOldest() {
        auto oldest = map_.begin();
        for (auto it = map_.begin(); it != map_.end(); ++it) {
            if (it->second.used < oldest->second.used) oldest = it;
        }
        if (oldest == map_.end()) return;
        Close(oldest->second.stmt);
        map_.erase(oldest);
    }

    size_t capacity_;
    uint64_t clock_ = 0;
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> map_;
};

}  // namespace tellam::platform::sql
