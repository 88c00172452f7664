/*
 * Lets a test run a settings save against in-memory appliers, then read their public fields to see
 * which calls were made and with what arguments. Where a failure can be scripted, the call is
 * recorded first, so a failed attempt still shows up. The hotkey and menu fakes pass normalising,
 * merging and configuration access to the real service functions, so those rules are exercised as
 * they stand. Failures and starting values are plain fields, to be set before the call under test.
 */
#pragma once

// Recording stand-ins for the parts of the program that a settings save
// applies to. Each records its calls and can be told to fail.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "service/desktop/global_shortcuts.h"
#include "service/desktop/menu_shortcuts.h"
#include "service/desktop/normalize_accelerator.h"
#include "service/settings/settings_appliers.h"

namespace tellam::testing {

class FakeAutostart : public service::AutostartApplier {
public:
    Status ApplyAutostart(bool autostart, bool minimized) override {
        calls.push_back({autostart, minimized});
        // The error is not used up: each later call fails too until the test resets `fail`.
        if (fail) return Fail(*fail);
        return Ok();
    }
    // Pairs of (autostart, minimized), in call order.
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
            out.Available.push_back(model::PosLayout(model::PosLayout::kClassic));
            // Replaces any fallback the standard resolver chose, so the configured layout takes
            // effect once classic is on offer.
            out.Effective = out.Configured;
        }
        return out;
    }
    bool classicAvailable = false;
};

// The hotkey registry with the system's registrations faked: the boss key,
// and whatever other actions a test adds. Combinations are normalised and
// written to the configuration as the real registry does.
class FakeHotkeys : public service::HotkeyApplier {
public:
    std::optional<std::string> NormalizeAccelerator(std::string_view text) const override {
        return service::NormalizeAccelerator(text);
    }
    std::vector<service::GlobalShortcutItem> Items() const override {
        std::vector<service::GlobalShortcutItem> out;
        // Follows the order of `actions`. An action without a stored combination is listed with an
        // empty one and false as its last field.
        for (const auto& [id, label] : actions) {
            std::string current = values.contains(id) ? values.at(id) : "";
            out.push_back({id, label, current, !current.empty()});
        }
        return out;
    }
    service::AcceleratorMap Values() const override { return values; }
    Status Apply(const service::AcceleratorMap& next, const std::set<std::string, std::less<>>& tolerated) override {
        // Recorded before any check, so `applied` also holds attempts that were refused.
        applied.push_back(next);
        if (failPlain) return Fail(*failPlain);
        // All or nothing: one refusal returns before `values` is touched. With next {a: X, b: Y}
        // and Y refused, the error names b and a keeps its old combination too. If b is in
        // `tolerated`, the call succeeds and Y is stored although it is refused.
        for (const auto& [id, accel] : next) {
            if (refused.contains(accel) && !tolerated.contains(id))
                return Fail(service::GlobalShortcutError{id, accel, conflictWith, Error::New("注册失败")}.ToError());
        }
        // The whole map is replaced, so an action absent from `next` loses its combination.
        values = next;
        return Ok();
    }
    void WriteConfig(infra::config::Config& cfg, const service::AcceleratorMap& next) override {
        service::WriteGlobalShortcutConfig(cfg, next);
    }

    std::vector<std::pair<std::string, std::string>> actions{{"toggle-main", "切换主界面显示/隐藏"}};
    service::AcceleratorMap values;
    // Compared as exact text, so entries must be spelled the way they appear in the applied map.
    std::set<std::string> refused;  // combinations the system will not register
    std::string conflictWith;       // reported as the conflicting action of a refusal
    // Checked before `refused`, so it wins when both apply, and it reaches the caller without the
    // shortcut error's details.
    std::optional<Error> failPlain;
    std::vector<service::AcceleratorMap> applied;
};

// The application menu of a manager, with the real action table and merge
// rules; only the menu itself (readiness, capture, rebuilding) is faked.
class FakeMenu : public service::MenuShortcutApplier {
public:
    // Shares the configuration with the test, so later changes to it show in CurrentOverrides. It
    // must not be null when the overrides are read.
    explicit FakeMenu(std::shared_ptr<infra::config::Config> cfg) : cfg_(std::move(cfg)) {}

    Result<std::vector<service::MenuShortcutAction>> CurrentActions() const override {
        if (!ready) return Fail(service::ErrAppNotReady);
        return ActionTable();
    }
    Result<service::AcceleratorMap> CurrentOverrides() const override {
        if (!ready) return Fail(service::ErrAppNotReady);
        return service::ReadMenuShortcutOverrides(*cfg_, *infra::logger::NewDiscard());
    }
    // Does not depend on `ready`, unlike CurrentActions, which returns this same table once the
    // menu is ready.
    std::vector<service::MenuShortcutAction> ActionTable() const override {
        return {service::kMenuShortcutActions.begin(), service::kMenuShortcutActions.end()};
    }
    service::MenuShortcutMerge Merge(const service::AcceleratorMap& stored,
                                       const std::vector<service::MenuShortcutValue>& items,
                                       const std::vector<service::MenuShortcutAction>& visible,
                                       const std::vector<service::MenuShortcutAction>& table) const override {
        return service::MergeMenuShortcutOverrides(stored, items, visible, table);
    }
    Status SetAcceleratorCapture(bool on) override {
        // Logged before the scripted failure, so `captures` lists requests, not successful
        // switches.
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
