#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "infra/distribution/info.h"

namespace tellam::infra::distribution {

// The "install" file holds one Info as a JSON object that names each field:
//
//   {"version":1,"code":"acme","name":"…","hideAboutContact":true,
//    "meta":{"region":"east"},"boundAt":"2024-05-01T10:20:30.5+08:00","boundVersion":"1.2.0"}
//
// Fields with empty values are left out and read back as empty. Readers
// ignore keys they do not know, so a later format can add fields under a
// higher version without this one calling the file damaged.
inline constexpr int kInstallFileVersion = 1;

std::string EncodeInstallFile(const Info& info);

// Fails when the bytes are not such an object: not JSON, no version of at
// least 1, a known field of the wrong kind or an unreadable time.
[[nodiscard]] Result<Info> DecodeInstallFile(std::string_view bytes);

// RFC 3339 with the time's own offset and the fraction of the second when
// it is not zero (up to nine digits): "2024-05-01T10:20:30.5+08:00".
std::string FormatZonedTime(const ZonedTime& t);
[[nodiscard]] Result<ZonedTime> ParseZonedTime(std::string_view text);

// The time in the local zone with the offset in force at that moment.
ZonedTime LocalZoned(std::chrono::system_clock::time_point t);

}  // namespace tellam::infra::distribution
