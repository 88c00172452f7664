#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// What the row menus of the record lists receive from a click.
namespace tellam::controller {

// The menu data the page attached to the row ("contextMenuData"); "" when
// there is none or it is no text (the pages attach text only).
std::string RowMenuData(const nlohmann::json& context);

// A record id as a row hands it over: decimal digits only, not 0.
std::optional<uint64_t> RowMenuID(const std::string& data);

}  // namespace tellam::controller
