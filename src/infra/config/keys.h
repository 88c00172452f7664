#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tellam::infra::config {

using StringMap = std::map<std::string, std::string>;

// A mapping read whole, for records such as the log settings.
struct Tree {};

// A setting's dotted path with the kind of value it holds. Keys are made only
// from the table below, so code that names a setting the table lacks does
// not compile.
template <class T>
struct Key {
    std::string_view path;
};

// The kinds a setting may hold, by the names the table uses.
namespace kind {
using Text = std::string;
using Flag = bool;
using Int = int64_t;
using Duration = std::chrono::nanoseconds;
using Map = StringMap;
using Tree = config::Tree;
}  // namespace kind

// Settings a new config.yaml receives, with their defaults: name, dotted
// path, kind, default. A default is evaluated where the defaults are written
// (config.cpp), so it may name what only that file knows.
#define TELLAM_WRITTEN_SETTINGS(X)                                          \
    X(DatabaseUse, "database.use", Text, "sqlite")                          \
    X(DatabaseSqliteCacheSizeMB, "database.sqlite.cacheSizeMB", Int, 64)    \
    X(UpdaterURL, "updater.url", Text, DefaultUpdateURL())                  \
    X(UpdaterAutoCheck, "updater.autoCheck", Flag, true)                    \
    X(StartupAutostart, "startup.autostart", Flag, true)                    \
    X(StartupAutostartMinimize, "startup.autostartMinimize", Flag, true)    \
    X(WechatAutoOpenPos, "wechat.autoOpenPos", Flag, false)                 \
    X(WechatNameMatchRegex, "wechat.nameMatchRegex", Text, "")              \
    X(WechatNameReplaceTemplate, "wechat.nameReplaceTemplate", Text, "")    \
    X(WechatOpenTarget, "wechat.openTarget", Text, "pos")                   \
    X(TemplateCheckout, "template.checkout", Text, "")                      \
    X(TemplateTimesCardCheckout, "template.timesCardCheckout", Text, "")    \
    X(TemplateRecharge, "template.recharge", Text, "")                      \
    X(ShortcutCheckout, "shortcut.checkout", Text, "ctrl+enter")            \
    X(ShortcutBoss, "shortcut.boss", Text, "")                              \
    X(ShortcutGlobal, "shortcut.global", Map, StringMap{})                  \
    X(ShortcutMenu, "shortcut.menu", Map, StringMap{})                      \
    X(UiLayoutMode, "ui.layoutMode", Text, "top")                           \
    X(BackupAutoDir, "backup.autoDir", Text, "")                            \
    X(PrintEnabled, "print.enabled", Flag, false)                           \
    X(PrintPrinter, "print.printer", Text, "")                              \
    X(PrintPaperWidth, "print.paperWidth", Int, 58)                         \
    X(PrintOnRecharge, "print.onRecharge", Flag, true)                      \
    X(PrintOnCheckout, "print.onCheckout", Flag, true)                      \
    X(SpeechEnabled, "speech.enabled", Flag, false)                         \
    X(SpeechVoice, "speech.voice", Text, "")                                \
    X(SpeechRate, "speech.rate", Int, 0)                                    \
    X(SpeechVolume, "speech.volume", Int, 100)                              \
    X(SpeechOnRecharge, "speech.onRecharge", Flag, true)                    \
    X(SpeechOnCheckout, "speech.onCheckout", Flag, true)                    \
    X(PrintJobSumatraPath, "printJob.sumatraPath", Text, "")                \
    X(PrintJobTimeoutSeconds, "printJob.timeoutSeconds", Int, 120)          \
    X(PrintJobMaxFileSizeMB, "printJob.maxFileSizeMB", Int, 200)            \
    X(PrintJobMaxPages, "printJob.maxPages", Int, 5000)                     \
    X(PrintJobPagewellPath, "printJob.pagewellPath", Text, "")              \
    X(PrintJobOfficeEngine, "printJob.officeEngine", Text, "auto")          \
    X(PrintJobOfficeTimeoutSeconds, "printJob.officeTimeoutSeconds", Int, 60) \
    X(ConnectorEnabled, "connector.enabled", Flag, false)                   \
    X(ConnectorPort, "connector.port", Int, 17832)                          \
    X(ConnectorToken, "connector.token", Text, "")                          \
    X(MobileEnabled, "mobile.enabled", Flag, false)                         \
    X(MobilePort, "mobile.port", Int, 17833)                                \
    X(ReminderTimesCardEnabled, "reminder.timesCard.enabled", Flag, true)   \
    X(ReminderTimesCardAdvanceDays, "reminder.timesCard.advanceDays", Int, 7) \
    X(PosItemOrderByHabit, "pos.itemOrderByHabit", Flag, false)             \
    X(PosGiftItemEnabled, "pos.giftItemEnabled", Flag, false)               \
    X(PosLayout, "pos.layout", Text, "standard")                            \
    X(AftersaleCancelWindowHours, "aftersale.cancelWindowHours", Int, 24)   \
    X(AftersaleRefundWindowHours, "aftersale.refundWindowHours", Int, 48)

// Settings read when present but absent from a new config.yaml: name,
// dotted path, kind.
#define TELLAM_OPTIONAL_SETTINGS(X)                                     \
    X(DatabaseDSN, "database.dsn", Text)                                \
    X(DatabaseMySQLHost, "database.mysql.host", Text)                   \
    X(DatabaseMySQLPort, "database.mysql.port", Int)                    \
    X(DatabaseMySQLUser, "database.mysql.user", Text)                   \
    X(DatabaseMySQLPassword, "database.mysql.password", Text)           \
    X(DatabaseMySQLName, "database.mysql.name", Text)                   \
    X(DatabaseMySQLTimezone, "database.mysql.timezone", Text)           \
    X(DatabaseMySQLTLS, "database.mysql.tls", Text)                     \
    X(DatabaseMySQLTLSCA, "database.mysql.tlsCA", Text)                 \
    X(DatabaseMySQLConnectTimeout, "database.mysql.connectTimeout", Duration) \
    X(DatabaseMySQLReadTimeout, "database.mysql.readTimeout", Duration) \
    X(DatabaseMySQLWriteTimeout, "database.mysql.writeTimeout", Duration) \
    X(DatabaseMySQLMaxOpenConns, "database.mysql.maxOpenConns", Int)    \
    X(DatabaseMySQLMaxIdleConns, "database.mysql.maxIdleConns", Int)    \
    X(DatabaseMySQLConnMaxLifetime, "database.mysql.connMaxLifetime", Duration) \
    X(DatabaseMySQLConnMaxIdleTime, "database.mysql.connMaxIdleTime", Duration) \
    X(Log, "log", Tree)

namespace keys {
#define TELLAM_SETTING_KEY(name, path, kind_, ...) inline constexpr Key<kind::kind_> name{path};
TELLAM_WRITTEN_SETTINGS(TELLAM_SETTING_KEY)
TELLAM_OPTIONAL_SETTINGS(TELLAM_SETTING_KEY)
#undef TELLAM_SETTING_KEY
}  // namespace keys

// Every path of the table and whether a new file receives it.
struct KeyEntry {
    std::string_view path;
    bool written;
};

inline constexpr KeyEntry kAllKeys[] = {
#define TELLAM_WRITTEN_ENTRY(name, ...) {keys::name.path, true},
#define TELLAM_OPTIONAL_ENTRY(name, ...) {keys::name.path, false},
    TELLAM_WRITTEN_SETTINGS(TELLAM_WRITTEN_ENTRY) TELLAM_OPTIONAL_SETTINGS(TELLAM_OPTIONAL_ENTRY)
#undef TELLAM_WRITTEN_ENTRY
#undef TELLAM_OPTIONAL_ENTRY
};

namespace detail {

constexpr char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool SameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    }
    return true;
}

// Keys match without regard to case, and one setting may not sit inside
// another's value: either would let two names reach the same value.
constexpr bool Overlap(std::string_view a, std::string_view b) {
    if (SameFolded(a, b)) return true;
    if (a.size() > b.size()) std::swap(a, b);
    return b.size() > a.size() && b[a.size()] == '.' && SameFolded(a, b.substr(0, a.size()));
}

constexpr bool PathsAreDistinct() {
    for (size_t i = 0; i < std::size(kAllKeys); ++i) {
        for (size_t j = i + 1; j < std::size(kAllKeys); ++j) {
            if (Overlap(kAllKeys[i].path, kAllKeys[j].path)) return false;
        }
    }
    return true;
}

}  // namespace detail

static_assert(detail::PathsAreDistinct(), "two settings share a path or one lies inside the other");

}  // namespace tellam::infra::config
