#include "platform/shell/gtk/gtk_opener.h"

#include <gio/gio.h>

#include <string>

namespace tellam::platform::shell::gtk {

namespace {

Status Launch(const char* uri) {
    GError* err = nullptr;
    if (g_app_info_launch_default_for_uri(uri, nullptr, &err)) return Ok();
    std::string why = err != nullptr ? err->message : "unknown";
    if (err != nullptr) g_error_free(err);
    return Fail(Error::Wrap("无法用系统默认程序打开", Error::New(why)));
}

}  // namespace

Status GtkOpener::OpenURL(std::string_view url) {
    TL_CHECK(CheckExternalURL(url));
    return Launch(std::string(url).c_str());
}

Status GtkOpener::OpenPath(const std::filesystem::path& path) {
    TL_CHECK(CheckExternalPath(path));
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    Status st = Launch(uri);
    g_free(uri);
    g_object_unref(file);
    return st;
}

}  // namespace tellam::platform::shell::gtk
