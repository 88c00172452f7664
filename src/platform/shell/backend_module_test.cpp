/*
 * Checks that LoadGtkBackend hands back an error, not a backend, when the module file is absent or
 * is not a loadable library.
 */
#include "platform/shell/backend_module.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace tellam::platform::shell {
namespace {

TEST(GtkModule, AMissingModuleIsAnErrorNamingTheFile) {
    tellam::testing::TempDir dir;
    auto backend = LoadGtkBackend(dir.path());
    ASSERT_FALSE(backend);
    EXPECT_NE(backend.error().Text().find((dir.path() / kGtkModuleFile).string()), std::string::npos)
        << backend.error().Text();
}

TEST(GtkModule, AFileThatIsNoModuleIsRefused) {
    tellam::testing::TempDir dir;
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // dlopen reads the file and rejects it.
    std::ofstream(dir.path() / kGtkModuleFile) << "not a shared object";
    auto backend = LoadGtkBackend(dir.path());
    ASSERT_FALSE(backend);
    EXPECT_NE(backend.error().Text().find("无法加载桌面界面模块"), std::string::npos) << backend.error().Text();
}

}  // namespace
}  // namespace tellam::platform::shell
