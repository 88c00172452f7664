/*
 * Menus form a tree of shared items: a Menu holds items, and a submenu item holds another Menu.
 * Each item and each menu has its own mutex, guarding only what can change after construction;
 * kind, action and submenu are const and read without it. Searches and walks go through
 * ForEachText, which works on snapshots taken by Items, so no menu lock is held while a callback
 * runs.
 */
#include "platform/shell/menu.h"

namespace tellam::platform::shell {

MenuItem::MenuItem(Kind kind, std::string label, Action action, std::string accelerator,
                   std::shared_ptr<Menu> submenu)
    : kind_(kind),
      label_(std::move(label)),
      accelerator_(std::move(accelerator)),
      action_(std::move(action)),
      submenu_(std::move(submenu)) {}

std::shared_ptr<MenuItem> MenuItem::Text(std::string label, Action action, std::string accelerator) {
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<MenuItem>(
        new MenuItem(Kind::Text, std::move(label), std::move(action), std::move(accelerator), nullptr));
}

std::shared_ptr<MenuItem> MenuItem::Separator() {
    return std::shared_ptr<MenuItem>(new MenuItem(Kind::Separator, {}, nullptr, {}, nullptr));
}

std::shared_ptr<MenuItem> MenuItem::Submenu(std::string label, std::shared_ptr<Menu> submenu) {
    // A null submenu becomes an empty one, which lets ForEachText follow the pointer unchecked.
    if (!submenu) submenu = Menu::New();
    return std::shared_ptr<MenuItem>(new MenuItem(Kind::Submenu, std::move(label), nullptr, {}, std::move(submenu)));
}

std::string MenuItem::Label() const {
    std::lock_guard lock(mu_);
    return label_;
}

void MenuItem::SetLabel(std::string label) {
    std::lock_guard lock(mu_);
    label_ = std::move(label);
}

std::string MenuItem::AcceleratorText() const {
    std::lock_guard lock(mu_);
    return accelerator_;
}

void MenuItem::SetAccelerator(std::string accelerator) {
    std::lock_guard lock(mu_);
    accelerator_ = std::move(accelerator);
}

bool MenuItem::Enabled() const {
    std::lock_guard lock(mu_);
    return enabled_;
}

void MenuItem::SetEnabled(bool enabled) {
    std::lock_guard lock(mu_);
    enabled_ = enabled;
}

void MenuItem::Activate(const MenuClick& click) const {
    // Enabled releases the lock before the action starts, so an action may relabel or disable its
    // own item without deadlock.
    if (action_ && Enabled()) action_(click);
}

std::shared_ptr<MenuItem> Menu::Add(std::shared_ptr<MenuItem> item) {
    std::lock_guard lock(mu_);
    items_.push_back(item);
    return item;
}

std::shared_ptr<MenuItem> Menu::AddText(std::string label, MenuItem::Action action, std::string accelerator) {
    return Add(MenuItem::Text(std::move(label), std::move(action), std::move(accelerator)));
}

void Menu::AddSeparator() { Add(MenuItem::Separator()); }

std::shared_ptr<Menu> Menu::AddSubmenu(std::string label) {
    auto sub = Menu::New();
    // The item and the caller share this menu, so entries added to it later appear under the item.
    Add(MenuItem::Submenu(std::move(label), sub));
    return sub;
}

std::vector<std::shared_ptr<MenuItem>> Menu::Items() const {
    std::lock_guard lock(mu_);
    return items_;
}

std::shared_ptr<MenuItem> Menu::FindText(const std::string& label) const {
    std::shared_ptr<MenuItem> found;
    ForEachText([&](const std::shared_ptr<MenuItem>& item) {
        // The walk cannot stop early; testing `found` first keeps the earliest match when labels
        // repeat.
        if (!found && item->Label() == label) found = item;
    });
    return found;
}

void Menu::ForEachText(const std::function<void(const std::shared_ptr<MenuItem>&)>& fn) const {
    // Items added by `fn` to this same menu are not visited in this walk. A menu must not contain
    // itself at any depth, or the recursion would not end.
    for (const auto& item : Items()) {
        if (item->GetKind() == MenuItem::Kind::Submenu) {
            item->GetSubmenu()->ForEachText(fn);
        } else if (item->GetKind() == MenuItem::Kind::Text) {
            fn(item);
        }
    }
}

}  // namespace tellam::platform::shell
