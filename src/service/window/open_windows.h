#pragma once

// The open popup windows of the desktop host as the main window's pages
// list and handle them: the list's entry, declared once, and the windows
// themselves, which only the host can reach and so implements.

#include <string>
#include <string_view>
#include <vector>

#include "infra/validator/schema.h"

namespace tellam::service {

// One entry of the open-window list.
struct PopupWindow {
    std::string Name;
    std::string Title;
    bool operator==(const PopupWindow&) const = default;

    static constexpr auto Schema() {
        using R = PopupWindow;
        namespace v = infra::validator;
        return v::Record<R>("PopupWindow", v::Field("Name", &R::Name, "name"),
                            v::Field("Title", &R::Title, "title"));
    }
};

// Bound services are built before the application, so `Ready` tells whether
// there are windows to handle yet.
class OpenWindows {
public:
    virtual ~OpenWindows() = default;
    virtual bool Ready() const = 0;
    virtual std::vector<PopupWindow> List() const = 0;
    // Unknown names are ignored (with a warning in the log).
    virtual void Focus(std::string_view name) = 0;
    virtual void Close(std::string_view name) = 0;
    virtual void CloseAll() = 0;
};

}  // namespace tellam::service
