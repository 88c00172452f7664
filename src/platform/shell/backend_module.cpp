#include "platform/shell/backend_module.h"

#include <dlfcn.h>

#include <string>
#include <system_error>

namespace tellam::platform::shell {

Result<std::unique_ptr<Backend>> LoadGtkBackend(const std::filesystem::path& dir) {
    std::filesystem::path folder = dir;
    if (folder.empty()) {
        std::error_code ec;
        std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
        if (ec) return Fail(Error::FromErrno("readlink /proc/self/exe", ec.value()));
        folder = self.parent_path();
    }
    const std::filesystem::path file = folder / kGtkModuleFile;
    // Every symbol now: a module that does not fit this program fails here,
    // with the missing name, not at some later call.
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = ::dlerror();
        return Fail("无法加载桌面界面模块 " + file.string() + "：" + (why != nullptr ? why : "未知原因"));
    }
    auto make = reinterpret_cast<GtkModuleFactory>(::dlsym(module, kGtkModuleFactory));
    if (make == nullptr) {
        return Fail("桌面界面模块 " + file.string() + " 缺少入口 " + kGtkModuleFactory);
    }
    Result<std::unique_ptr<Backend>> out = Fail("桌面界面模块没有给出后端");
    make(&out);
    return out;
}

}  // namespace tellam::platform::shell
