#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "infra/distribution/info.h"
#include "infra/logger/logger.h"

namespace tellam::infra::distribution {

// The reseller identity of this installation. It is bound once, kept in the
// file "install" of the data folder and never overwritten afterwards: a later
// build with another embedded identity keeps the file's. Safe for concurrent
// use; readers get copies.
class DistributionManager {
public:
    // `file` empty: the configuration folder is unknown and the identity can
    // live in memory only. `build` is the identity this program was built
    // with (empty code: none); `version` the program's version text.
    // `clock` dates the binding and must outlive the manager.
    DistributionManager(std::shared_ptr<logger::Logger> log, std::filesystem::path file, Info build, std::string version,
            const base::Clock& clock);

    // The start-up binding. Never fails the start: a failure is logged as the
    // warning "分销员身份绑定未完成" and the identity set so far stays.
    void Bind();

    Info Current() const;
    Info Build() const;
    bool Bound() const;
    bool Persisted() const;
    bool Mismatch() const;
    const std::filesystem::path& Path() const { return file_; }

private:
    [[nodiscard]] Status TryBind();
    [[nodiscard]] Status BindBuildIdentity();
    [[nodiscard]] Status Write(const Info& identity, Info& written);
    [[nodiscard]] Status Quarantine();
    void Set(const Info& identity, bool persisted, bool mismatch);

    const std::shared_ptr<logger::Logger> log_;
    const std::filesystem::path file_;
    const Info build_;
    const std::string version_;
    const base::Clock& clock_;

    mutable std::shared_mutex mu_;
    Info current_;
    bool persisted_ = false;
    bool mismatch_ = false;
};

// The program's manager: "install" in the data folder and the identity of
// this build (tellam::build::kDistribution). Without a configuration folder
// it warns "解析用户配置目录失败，分销员身份将仅保留在内存" and keeps no file; an
// unreadable build identity is logged and counts as none.
// `clock` dates the binding and must outlive the manager.
std::shared_ptr<DistributionManager> New(std::shared_ptr<logger::Logger> log,
                                         const base::Clock& clock);

}  // namespace tellam::infra::distribution
