#pragma once

#include <string_view>

// The application events of the timed services, payload `true`: one sent
// after a service was started, one after every pause, resume, end and void,
// and after a checkout settled services or a bill cancel set them free.
namespace tellam::controller {

inline constexpr std::string_view kTimedServiceSaved = "timed-service-saved";
inline constexpr std::string_view kTimedServiceChanged = "timed-service-changed";

}  // namespace tellam::controller
