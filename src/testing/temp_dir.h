#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace tellam::testing {

// A fresh folder below the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) an environment variable for the lifetime of
// the object and restores the previous value afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Points XDG_CONFIG_HOME at a fresh temporary folder, so the data folder is
// `data_dir()` (= config_home()/tellam) for the lifetime of the object.
class ScopedDataDir {
public:
    ScopedDataDir();
    const std::filesystem::path& config_home() const { return dir_.path(); }
    std::filesystem::path data_dir() const { return dir_.path() / "tellam"; }

private:
    TempDir dir_;
    ScopedEnv env_;
};

}  // namespace tellam::testing
