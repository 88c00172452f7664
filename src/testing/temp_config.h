#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "infra/config/config.h"
#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"

namespace tellam::testing {

// A configuration store on "config.yaml" in a fresh folder, created with
// every default, for tests of code that saves settings. Clears any write
// fault a test injected when it goes away.
class TempConfig {
public:
    TempConfig() {
        auto opened = infra::config::Config::Open(file());
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().Text());
        if (opened) cfg = *opened;
    }
    ~TempConfig() { platform::fs::SetWriteFaultForTesting(platform::fs::WriteFault::None); }

    std::filesystem::path file() const { return dir_.path() / "config.yaml"; }

    // The bytes of the file now.
    std::string FileText() const { return platform::fs::ReadFile(file()).value_or(""); }

    // A second store read from the file alone: what the next start would see.
    std::shared_ptr<infra::config::Config> Reopened() const {
        auto opened = infra::config::Config::Open(file());
        EXPECT_TRUE(opened);
        return opened ? *opened : nullptr;
    }

    void FailWrites() { platform::fs::SetWriteFaultForTesting(platform::fs::WriteFault::Rename); }

private:
    TempDir dir_;

public:
    std::shared_ptr<infra::config::Config> cfg;
};

}  // namespace tellam::testing
