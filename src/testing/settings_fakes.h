#pragma once

// Recording stand-ins for the parts of the program that a settings save
// applies to. Each records its calls and can be told to fail.

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "infra/config/config.h"
#include "service/settings_appliers.h"

namespace tellam::testing {

class FakeAutostart : public service::AutostartApplier {
public:
    Status ApplyAutostart(bool autostart, bool minimized) override {
        calls.push_back({autostart, minimized});
        if (fail) return Fail(*fail);
        return Ok();
    }
    std::vector<std::pair<bool, bool>> calls;
    std::optional<Error> fail;
};

class FakeWechat : public service::WechatAutoPosApplier {
public:
    void Apply(bool on) override { calls.push_back(on); }
    std::vector<bool> calls;
};

class FakeUpdater : public service::UpdaterScheduler {
public:
    void ApplySchedule(bool on) override { calls.push_back(on); }
    std::vector<bool> calls;
};

class FakeReminder : public service::ReminderWaker {
public:
    void ScanNow() override { ++wakes; }
    int wakes = 0;
};

class FakePosLayouts : public service::PosLayoutResolver {
public:
    service::PosLayouts Resolve(const infra::config::Config& cfg) const override {
        auto out = service::StandardPosLayoutResolver().Resolve(cfg);
        if (classicAvailable) {
            out.Available.push_back("classic");
            out.Effective = out.Configured;
        }
        return out;
    }
    bool classicAvailable = false;
};

// A small accelerator normaliser with the canonical modifier order; enough
// for the combinations the tests use.
inline std::optional<std::string> NormalizeForTest(std::string_view text) {
    auto trim = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return s;
    };
    auto lower = [](std::string_view s) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    };
    text = trim(text);
    if (text.empty()) return std::string();
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t plus = text.find('+', start);
        auto part = trim(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (part.empty()) return std::nullopt;
        parts.push_back(lower(part));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    static const std::vector<std::pair<std::string, std::string>> kMods{
        {"ctrl", "Ctrl"}, {"alt", "Alt"}, {"shift", "Shift"}, {"super", "Super"}};
    std::set<std::string> mods;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = std::find_if(kMods.begin(), kMods.end(), [&](auto& m) { return m.first == parts[i]; });
        if (it == kMods.end() || !mods.insert(it->second).second) return std::nullopt;
    }
    std::string key = parts.back();
    const bool fkey = key.size() > 1 && key[0] == 'f' && std::all_of(key.begin() + 1, key.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    if (key == "enter") key = "Enter";
    else if (fkey) key[0] = 'F';
    else if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) key[0] = std::toupper(key[0]);
    else return std::nullopt;
    if (mods.empty() && !fkey) return std::nullopt;
    std::string out;
    for (auto& [_, canonical] : kMods)
        if (mods.contains(canonical)) out += canonical + "+";
    return out + key;
}

// The hotkey registry: the boss key, and whatever other actions a test adds.
class FakeHotkeys : public service::HotkeyApplier {
public:
    std::optional<std::string> NormalizeAccelerator(std::string_view text) const override {
        return NormalizeForTest(text);
    }
    std::vector<service::GlobalShortcutItem> Items() const override {
        std::vector<service::GlobalShortcutItem> out;
        for (const auto& [id, label] : actions) {
            std::string current = values.contains(id) ? values.at(id) : "";
            out.push_back({id, label, current, !current.empty()});
        }
        return out;
    }
    service::AcceleratorMap Values() const override { return values; }
    Status Apply(const service::AcceleratorMap& next, const std::set<std::string>& tolerated) override {
        applied.push_back(next);
        if (failPlain) return Fail(*failPlain);
        for (const auto& [id, accel] : next) {
            if (refused.contains(accel) && !tolerated.contains(id))
                return Fail(Error::WithPayload("注册失败", service::GlobalShortcutFailure{id, accel, conflictWith}));
        }
        values = next;
        return Ok();
    }
    void WriteConfig(infra::config::Config& cfg, const service::AcceleratorMap& next) override {
        infra::config::Config::StringMap others;
        for (const auto& [id, accel] : next)
            if (id != "toggle-main") others[id] = accel;
        cfg.Set("shortcut.boss", next.contains("toggle-main") ? next.at("toggle-main") : std::string());
        cfg.Set("shortcut.global", others);
    }

    std::vector<std::pair<std::string, std::string>> actions{{"toggle-main", "切换主界面显示/隐藏"}};
    service::AcceleratorMap values;
    std::set<std::string> refused;  // combinations the system will not register
    std::string conflictWith;       // reported as the conflicting action of a refusal
    std::optional<Error> failPlain;
    std::vector<service::AcceleratorMap> applied;
};

// The menu with three rows of the real table's shape.
class FakeMenu : public service::MenuShortcutApplier {
public:
    explicit FakeMenu(std::shared_ptr<infra::config::Config> cfg) : cfg_(std::move(cfg)) {}

    Result<std::vector<service::MenuShortcutAction>> CurrentActions() const override {
        if (!ready) return Fail(service::ErrAppNotReady);
        return ActionTable();
    }
    Result<service::AcceleratorMap> CurrentOverrides() const override {
        if (!ready) return Fail(service::ErrAppNotReady);
        return cfg_->GetStringMap("shortcut.menu");
    }
    std::vector<service::MenuShortcutAction> ActionTable() const override {
        return {{"nav-dashboard", "system", "系统", "工作台", "", "/dashboard", "Ctrl+1", false},
                {"nav-members", "member", "会员", "会员管理", "", "/members", "Ctrl+2", false},
                {"open-times-card", "times-card", "计次卡", "开卡", "计次卡 · 开卡", "/times-card-open", "", false}};
    }
    // Unknown rows and accelerators shared by two rows are the issues here.
    service::MenuShortcutMerge Merge(const service::AcceleratorMap& stored,
                                     const std::vector<service::MenuShortcutValue>& items,
                                     const std::vector<service::MenuShortcutAction>& visible,
                                     const std::vector<service::MenuShortcutAction>& table) const override {
        service::MenuShortcutMerge out{stored, {}};
        for (const auto& item : items) {
            auto row = std::find_if(table.begin(), table.end(), [&](auto& a) { return a.ID == item.ID; });
            auto norm = NormalizeForTest(item.Accelerator);
            if (row == table.end()) {
                out.Issues.push_back({item.ID, "这个菜单项不存在，请刷新后重试。"});
            } else if (!norm) {
                out.Issues.push_back({item.ID, "这个组合用不了，请换一个：要和 Ctrl / Alt / Shift 一起按，或改用 F 功能键。"});
            } else if (*norm == row->DefaultAccelerator) {
                out.Overrides.erase(item.ID);
            } else {
                out.Overrides[item.ID] = *norm;
            }
        }
        for (const auto& item : items) {
            auto mine = out.Overrides.contains(item.ID) ? out.Overrides[item.ID] : std::string();
            for (const auto& other : visible) {
                if (other.ID == item.ID || mine.empty()) continue;
                auto theirs = out.Overrides.contains(other.ID) ? out.Overrides[other.ID] : other.DefaultAccelerator;
                if (theirs == mine) out.Issues.push_back({item.ID, "和「" + other.DisplayLabel() + "」用了同一个快捷键"});
            }
        }
        return out;
    }
    Status SetAcceleratorCapture(bool on) override {
        captures.push_back(on);
        if (failCapture) return Fail(*failCapture);
        return Ok();
    }
    void ReloadShortcuts() override { ++reloads; }

    bool ready = true;
    std::vector<bool> captures;
    std::optional<Error> failCapture;
    int reloads = 0;

private:
    std::shared_ptr<infra::config::Config> cfg_;
};

}  // namespace tellam::testing
