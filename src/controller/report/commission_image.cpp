/*
 * Checks and decodes the commission picture a page sends, and prepares the file name to save it
 * under. The functions keep no state and touch no file. Decoding reports three distinct errors,
 * and the order of its checks decides which one a bad input gets.
 */
#include "controller/report/commission_image.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/text.h"

namespace tellam::controller {

namespace {

constexpr std::string_view kDataScheme = "data:";
constexpr std::string_view kPNGDataPrefix = "data:image/png;base64,";
constexpr std::string_view kPNGSignature = "\x89PNG\r\n\x1a\n";

// Takes an unsigned char so that the bytes of UTF-8 text, all 128 or above, are not negative and
// caught by the test for control characters.
bool RefusedInFileName(unsigned char c) {
    return c < 32 || c == 127 || std::string_view(R"(<>:"/\|?*)").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string WithoutDashes(std::string_view date) {
    std::string out(date);
    std::erase(out, '-');
    return out;
}

}  // namespace

Result<std::string> DecodePNGDataURL(std::string_view dataURL) {
    const std::string text = base::TrimSpace(dataURL);
    std::string_view payload = text;
    if (payload.starts_with(kDataScheme)) {
        // The comma is looked for first: "data:" is malformed, while a JPEG data URL is well
        // formed but not a PNG.
        if (payload.find(',') == std::string_view::npos) return Fail(ErrImageDataMalformed);
        if (!payload.starts_with(kPNGDataPrefix)) return Fail(ErrImageNotPNG);
        payload.remove_prefix(kPNGDataPrefix.size());
    }
    auto bytes = base::DecodeBase64Std(payload);
    if (!bytes) return Fail(ErrImageDataUndecodable);
    if (!std::string_view(*bytes).starts_with(kPNGSignature)) return Fail(ErrImageNotPNG);
    return std::move(*bytes);
}

std::string SanitizeCommissionImageFilename(std::string_view filename, uint64_t employeeID,
                                            std::string_view startDate, std::string_view endDate) {
    std::string name = base::TrimSpace(filename);
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    name = base::TrimSpace(name);
    std::replace_if(name.begin(), name.end(), [](char c) { return RefusedInFileName(static_cast<unsigned char>(c)); },
                    '_');
    std::string stem = base::AsciiLower(name);
    const bool hasSuffix = stem.ends_with(".png");
    if (hasSuffix) stem.resize(stem.size() - 4);
    // A stem of only dots and spaces counts as no name: ".png" has an empty stem and gets the
    // default.
    if (stem.find_first_not_of(" .") != std::string::npos) return hasSuffix ? name : name + ".png";
    return fmt::format("提成明细_员工{}_{}-{}.png", employeeID, WithoutDashes(startDate), WithoutDashes(endDate));
}

std::string WithPngSuffix(std::string path) {
    if (!base::AsciiLower(path).ends_with(".png")) path += ".png";
    return path;
}

}  // namespace tellam::controller
