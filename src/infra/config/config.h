#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "infra/config/keys.h"

namespace tellam::infra::config {

// The program's one set of settings: built-in defaults, "config.yaml" in the
// data folder and TELLAM_<KEY> environment variables. Keys are dotted paths
// matched without regard to case. Safe for concurrent readers and savers.
class Config {
public:
    using StringMap = config::StringMap;
    using Value = std::variant<std::string, bool, int64_t, StringMap>;

    // One value of a settings group, named by its typed key.
    struct Assignment {
        template <class T, class V>
            requires std::is_constructible_v<T, V&&>
        Assignment(Key<T> k, V&& v) : key(k.path), value(T(std::forward<V>(v))) {}

        std::string key;
        Value value;
    };

    // Opens the store on `file`: creates the folder and the file with every
    // default when missing, otherwise reads it. Invalid YAML fails, naming
    // the line and column, and leaves the file untouched.
    [[nodiscard]] static Result<std::shared_ptr<Config>> Open(const std::filesystem::path& file);

    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // Reads with the precedence: saved this run, environment, file, default.
    // A value that does not fit the kind reads as empty, false or 0. The keys
    // of a mapping come back in lower case, like every key. Durations are
    // written with a unit ("30s", "1m30s"); a bare number reads as 0.
    std::string GetString(std::string_view key) const;
    bool GetBool(std::string_view key) const;
    int64_t GetInt(std::string_view key) const;
    std::chrono::nanoseconds GetDuration(std::string_view key) const;
    StringMap GetStringMap(std::string_view key) const;
    bool IsSet(std::string_view key) const;
    // A mapping key read whole (for records such as the log settings), as
    // JSON with lower-case keys; nullopt when absent. Fails when the value is
    // not a mapping.
    [[nodiscard]] Result<std::optional<nlohmann::json>> GetTree(std::string_view key) const;

    // The same reads by a key of the table (keys.h). The text forms above
    // are for keys made at run time, such as one shortcut of a mapping.
    template <class T>
    T Get(Key<T> key) const {
        if constexpr (std::is_same_v<T, kind::Text>) {
            return GetString(key.path);
        } else if constexpr (std::is_same_v<T, kind::Flag>) {
            return GetBool(key.path);
        } else if constexpr (std::is_same_v<T, kind::Int>) {
            return GetInt(key.path);
        } else if constexpr (std::is_same_v<T, kind::Duration>) {
            return GetDuration(key.path);
        } else {
            static_assert(std::is_same_v<T, kind::Map>);
            return GetStringMap(key.path);
        }
    }
    [[nodiscard]] Result<std::optional<nlohmann::json>> Get(Key<Tree> key) const { return GetTree(key.path); }
    template <class T>
    bool IsSet(Key<T> key) const {
        return IsSet(key.path);
    }

    // Sets a key in memory for the rest of the run (winning over its
    // environment variable); Save writes the file.
    void Set(std::string_view key, Value value);
    template <class T, class V>
        requires std::is_constructible_v<T, V&&>
    void Set(Key<T> key, V&& value) {
        Set(key.path, Value(T(std::forward<V>(value))));
    }
    // Rewrites the whole file atomically, readable by the owner only (it may
    // hold passwords and keys): every default, every key of the file and
    // every value set during the run. A value that only an environment
    // variable gives is not written; the file keeps its own value for it.
    [[nodiscard]] Status Save();
    // Sets each key of a settings group, then rewrites the file. The values
    // stay set in memory even when the rewrite fails.
    [[nodiscard]] Status SaveGroup(const std::vector<std::pair<std::string, Value>>& values);
    [[nodiscard]] Status SaveGroup(const std::vector<Assignment>& values);

    const std::filesystem::path& File() const;

private:
    struct State;
    explicit Config(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The store on "config.yaml" in the data folder.
[[nodiscard]] Result<std::shared_ptr<Config>> New();

}  // namespace tellam::infra::config
