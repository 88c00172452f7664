#pragma once

#include <filesystem>
#include <memory>

#include "base/error.h"
#include "platform/shell/backend.h"

namespace tellam::platform::shell {

// The desktop backend (GTK 3 + WebKitGTK) is a module of its own beside the
// program, loaded only for a run with a display: a headless run then never
// maps GTK, WebKit and their libraries, which cost more to load than the
// rest of the program.
inline constexpr const char* kGtkModuleFile = "tellam-gtk.so";

// The one function the module exports: it makes the backend (opening the X
// display) and stores the outcome in `out`.
inline constexpr const char* kGtkModuleFactory = "tellam_new_gtk_backend";
using GtkModuleFactory = void (*)(Result<std::unique_ptr<Backend>>* out);

// Loads the module from `dir` (the folder of the running program when
// empty) and makes its backend. The module stays loaded for the rest of the
// run: GTK cannot be unloaded.
[[nodiscard]] Result<std::unique_ptr<Backend>> LoadGtkBackend(const std::filesystem::path& dir = {});

}  // namespace tellam::platform::shell
