// The entry of tellam-gtk.so (see platform/shell/backend_module.h).
#include "platform/shell/backend_module.h"
#include "platform/shell/gtk/gtk_backend.h"

extern "C" __attribute__((visibility("default"))) void tellam_new_gtk_backend(
    tellam::Result<std::unique_ptr<tellam::platform::shell::Backend>>* out) {
    *out = tellam::platform::shell::gtk::NewGtkBackend();
}

// The loader looks the entry up by this name.
static_assert(std::string_view(tellam::platform::shell::kGtkModuleFactory) == "tellam_new_gtk_backend");
