#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tellam::platform::shell {

// What a menu item's handler learns about the click: the window it came from
// (empty for the tray or a global source) and, for a row context menu, the
// data text the page attached, under "contextMenuData".
struct MenuClick {
    std::string window{};
    nlohmann::json context = nlohmann::json::object();
};

class Menu;

// One entry of a menu. Items are shared: the program keeps them and may
// change label or accelerator later; the change reaches the screen when the
// menu is handed to the shell again. Safe to read and change from any thread.
class MenuItem {
public:
    enum class Kind { Text, Separator, Submenu };
    using Action = std::function<void(const MenuClick&)>;

    static std::shared_ptr<MenuItem> Text(std::string label, Action action, std::string accelerator = {});
    static std::shared_ptr<MenuItem> Separator();
    static std::shared_ptr<MenuItem> Submenu(std::string label, std::shared_ptr<Menu> submenu);

    Kind GetKind() const { return kind_; }
    std::string Label() const;
    void SetLabel(std::string label);
    std::string AcceleratorText() const;
    void SetAccelerator(std::string accelerator);
    void RemoveAccelerator() { SetAccelerator({}); }
    bool Enabled() const;
    void SetEnabled(bool enabled);
    std::shared_ptr<Menu> GetSubmenu() const { return submenu_; }
    // Runs the action (on the calling thread); nothing for a separator.
    void Activate(const MenuClick& click) const;

private:
    MenuItem(Kind kind, std::string label, Action action, std::string accelerator, std::shared_ptr<Menu> submenu);

    const Kind kind_;
    mutable std::mutex mu_;
    std::string label_;
    std::string accelerator_;
    bool enabled_ = true;
    const Action action_;
    const std::shared_ptr<Menu> submenu_;
};

// An ordered list of items; submenus nest.
class Menu {
public:
    static std::shared_ptr<Menu> New() { return std::make_shared<Menu>(); }

    std::shared_ptr<MenuItem> Add(std::shared_ptr<MenuItem> item);
    std::shared_ptr<MenuItem> AddText(std::string label, MenuItem::Action action, std::string accelerator = {});
    void AddSeparator();
    // Adds a submenu item and returns its (empty) menu.
    std::shared_ptr<Menu> AddSubmenu(std::string label);
    std::vector<std::shared_ptr<MenuItem>> Items() const;

    // The first text item with this label, submenus included; null if none.
    std::shared_ptr<MenuItem> FindText(const std::string& label) const;

    // Calls `fn` for every text item, depth first, in order.
    void ForEachText(const std::function<void(const std::shared_ptr<MenuItem>&)>& fn) const;

private:
    mutable std::mutex mu_;
    std::vector<std::shared_ptr<MenuItem>> items_;
};

}  // namespace tellam::platform::shell
