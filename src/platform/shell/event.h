#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tellam::platform::shell {

// An application event as listeners and pages receive it. `sender` is the
// window the event comes from or is meant for; empty for a broadcast of the
// program to everybody.
struct Event {
    std::string name{};
    nlohmann::json data{};
    std::string sender{};
};

nlohmann::json ToJson(const Event& e);

// The shell's own events carry "shell:" and are heard by the program's
// listeners only; no page receives or may emit them.
inline constexpr std::string_view kApplicationStarted = "shell:application-started";

}  // namespace tellam::platform::shell
