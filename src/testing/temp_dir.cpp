/*
 * Makes and removes temporary folders, and swaps environment variables for the lifetime of an
 * object.
 */
#include "testing/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace tellam::testing {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tellam-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // Copied before the change, which may invalidate getenv's pointer.
    if (const char* v = std::getenv(name_.c_str())) old_ = v;
    if (value) {
        ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

// `dir_` is declared before `env_`, so the variable is restored before the folder goes.
ScopedDataDir::ScopedDataDir() : env_("XDG_CONFIG_HOME", dir_.path().string()) {}

}  // namespace tellam::testing
