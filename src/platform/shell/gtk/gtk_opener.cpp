#include "platform/shell/gtk/gtk_opener.h"

#include <gio/gio.h>

#include <string>

namespace tellam::platform::shell::gtk {

namespace {

Status Launch(const char* uri) {
    GError* err = nullptr;
    if (g_app_info_launch_default_for_uri(uri, nullptr, &err)) return Ok();
    // GIO words its failures in English (or not at all): the operator reads
    // what kind of failure it was, the log keeps GIO's own text.
    std::string detail = err != nullptr ? err->message : "";
    const bool noHandler =
        err != nullptr && err->domain == G_IO_ERROR && (err->code == G_IO_ERROR_NOT_SUPPORTED || err->code == G_IO_ERROR_NOT_FOUND);
    if (err != nullptr) g_error_free(err);
    return Fail(Error::WithDetail(noHandler ? "无法用系统默认程序打开：系统中没有能打开它的程序"
                                            : "无法用系统默认程序打开：启动打开它的程序失败",
                                  std::move(detail)));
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
