#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the picker windows (items, employees) carry in their routes.
namespace tellam::controller {

// The ids in decimal, joined by "," without blanks: in their order, 0 and
// repeats left out. An empty list or one of zeros gives "".
std::string encodePickerIDs(const std::vector<uint64_t>& ids);

// A URL query from names and values: sorted by name, each name and value
// percent-escaped (a blank as "+"), joined with "&".
std::string EncodeQuery(const std::map<std::string, std::string>& params);

}  // namespace tellam::controller
