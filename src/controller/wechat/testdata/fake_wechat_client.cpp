// Plays the WeChat desktop client for the display test of the link: built as
// an executable named "Weixin.exe", it shows a main window "微信" and, when
// told on standard input ("chat <name>"), a chat window titled with the name
// whose text field has the focus. It reports on standard output when a
// window is on screen ("ready main", "ready chat") and every text the field
// then holds ("text <content>"); "quit" ends it.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer what) {
    Say(std::string("ready ") + static_cast<const char*>(what));
    return FALSE;
}

void OnChanged(GtkEditable* e, gpointer) { Say(std::string("text ") + gtk_entry_get_text(GTK_ENTRY(e))); }

void OpenChat(const std::string& name) {
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w), name.c_str());
    gtk_window_set_default_size(GTK_WINDOW(w), 500, 600);
    GtkWidget* entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(w), entry);
    g_signal_connect(entry, "changed", G_CALLBACK(OnChanged), nullptr);
    g_signal_connect(w, "map-event", G_CALLBACK(OnMapped), const_cast<char*>("chat"));
    gtk_widget_show_all(w);
    gtk_widget_grab_focus(entry);
}

gboolean OnInput(GIOChannel* ch, GIOCondition cond, gpointer) {
    if ((cond & (G_IO_HUP | G_IO_ERR)) != 0 && (cond & G_IO_IN) == 0) {
        gtk_main_quit();
        return FALSE;
    }
    gchar* line = nullptr;
    gsize len = 0;
    if (g_io_channel_read_line(ch, &line, &len, nullptr, nullptr) != G_IO_STATUS_NORMAL || line == nullptr) {
        gtk_main_quit();
        return FALSE;
    }
    std::string cmd(line, len);
    g_free(line);
    while (!cmd.empty() && (cmd.back() == '\n' || cmd.back() == '\r')) cmd.pop_back();
    if (cmd.rfind("chat ", 0) == 0) OpenChat(cmd.substr(5));
    else if (cmd == "quit") gtk_main_quit();
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* main = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(main), "微信");
    gtk_window_set_default_size(GTK_WINDOW(main), 800, 600);
    g_signal_connect(main, "map-event", G_CALLBACK(OnMapped), const_cast<char*>("main"));
    gtk_widget_show_all(main);
    GIOChannel* in = g_io_channel_unix_new(0);
    g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput, nullptr);
    gtk_main();
    return 0;
}
