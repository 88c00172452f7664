#pragma once

// The request and answer of the bound service "Window".

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "infra/validator/schema.h"

namespace tellam::controller {

// The window a focus or close request is about. Read leniently (a null or
// a missing name is the empty name, which the controller refuses with its
// own message), so it keeps a reader of its own.
struct WindowRef {
    std::string Name;

    // What the pages send.
    static constexpr std::string_view kPageType = "{ name: string }";
};
void from_json(const nlohmann::json& j, WindowRef& r);

// One entry of the open-window list.
struct PopupWindow {
    std::string Name;
    std::string Title;
    bool operator==(const PopupWindow&) const = default;

    static constexpr auto Schema() {
        using R = PopupWindow;
        namespace v = infra::validator;
        return v::Record<R>("PopupWindow", v::Field("Name", &R::Name, "name"), v::Field("Title", &R::Title, "title"));
    }
};

}  // namespace tellam::controller
