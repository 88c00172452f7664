#pragma once

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tellam::infra::printstore {

// The work area of document printing on disk: "print-jobs" in the data
// folder. It names and makes per-order working folders and turns the
// relative names callers hand in into paths that cannot leave the area.
// Holds no mutable state; any thread may use it.
class Store {
public:
    // Rooted at "print-jobs" of the data folder, which it creates (0700).
    [[nodiscard]] static Result<Store> New();
    // Rooted at `root`, which it creates (0700, parents included).
    [[nodiscard]] static Result<Store> NewAt(const std::filesystem::path& root);

    const std::filesystem::path& Root() const { return root_; }
    // Root()/".cache" (not created); never removed by the cleanup.
    std::filesystem::path CacheRoot() const { return root_ / ".cache"; }

    // Makes a new order folder and gives its name relative to the root:
    // local "YYYYMMDD-HHMMSS-" and 16 hex digits of random bytes.
    [[nodiscard]] Result<std::string> CreateOrderDir() const;
    // The absolute path of `rel` inside the root. A name that is absolute,
    // climbs out, or passes through a symbolic link is refused.
    [[nodiscard]] Result<std::filesystem::path> Resolve(std::string_view rel) const;
    // `rel` inside the folder `base`, both relative to the root.
    [[nodiscard]] Result<std::filesystem::path> ResolveWithin(std::string_view base, std::string_view rel) const;
    // Removes the folder or file `rel` with everything below it; never the root.
    [[nodiscard]] Status Remove(std::string_view rel) const;
    // Whether `rel` resolves and names an existing folder.
    bool Exists(std::string_view rel) const;
    // Removes the order folders not in `keep` whose own modification time
    // is not later than now - `maxAge`; gives how many went. Never ".cache",
    // never plain files, never what a link points to.
    [[nodiscard]] Result<int> CleanupOrphans(const std::set<std::string, std::less<>>& keep,
                                             std::chrono::system_clock::duration maxAge) const;

private:
    explicit Store(std::filesystem::path root) : root_(std::move(root)) {}
    std::filesystem::path root_;
};

// The cleaned relative form of a caller's name, or why it is refused.
[[nodiscard]] Result<std::string> SafeRel(std::string_view rel);

}  // namespace tellam::infra::printstore
