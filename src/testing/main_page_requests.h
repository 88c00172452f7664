#pragma once

// Main-page requests as the connector's window tools build them, for the
// tests of the route they lead to and of what the AI client is told.

#include <string>
#include <utility>

#include "infra/connector/window_records.h"

namespace tellam::testing {

inline infra::connector::MainPageRequest MainPage(std::string page, std::string tab = "", std::string action = "") {
    infra::connector::MainPageRequest r;
    r.Page = std::move(page);
    r.SettingsTab = std::move(tab);
    r.Action = std::move(action);
    return r;
}

// The page's new-record form, with the name the client typed in.
inline infra::connector::MainPageRequest CreateForm(std::string page, std::string name = "") {
    infra::connector::MainPageRequest r = MainPage(std::move(page), "", "create");
    r.Name = std::move(name);
    return r;
}

}  // namespace tellam::testing
