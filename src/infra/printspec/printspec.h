#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

// The choices for printing one document, and the small text types the
// document printing stack shares. Values of the text types compare exactly.
namespace tellam::infra::printspec {

// Nature of the content: "document" or "photo" (the resolution a picture is
// placed at).
using Kind = std::string;
// "mono" or "color".
using ColorMode = std::string;
// "A4", "A3", "6inch" (4 × 6 inch photo paper) or "custom".
using PaperSize = std::string;
// "portrait" or "landscape".
using Orientation = std::string;
// How pages are scaled onto the paper: "fit", "actual" or "shrink".
using ScaleMode = std::string;
// Kind of a source file: "pdf", "image" or "office".
using FileType = std::string;
// Where the printable pages come from: the same three words.
using PageSource = std::string;
// Machine-readable reason of a refusal or a print failure (the values below).
using ErrorCode = std::string;

inline constexpr std::string_view kKindDocument = "document";
inline constexpr std::string_view kKindPhoto = "photo";
inline constexpr std::string_view kColorMono = "mono";
inline constexpr std::string_view kColorColor = "color";
inline constexpr std::string_view kPaperA4 = "A4";
inline constexpr std::string_view kPaperA3 = "A3";
inline constexpr std::string_view kPaper6Inch = "6inch";
inline constexpr std::string_view kPaperCustom = "custom";
inline constexpr std::string_view kPortrait = "portrait";
inline constexpr std::string_view kLandscape = "landscape";
inline constexpr std::string_view kScaleFit = "fit";
inline constexpr std::string_view kScaleActual = "actual";
inline constexpr std::string_view kScaleShrink = "shrink";
inline constexpr std::string_view kFilePDF = "pdf";
inline constexpr std::string_view kFileImage = "image";
inline constexpr std::string_view kFileOffice = "office";

namespace code {
inline constexpr std::string_view ReadFailed = "read_failed";
inline constexpr std::string_view Invalid = "invalid";
inline constexpr std::string_view TooLarge = "too_large";
inline constexpr std::string_view Unsupported = "unsupported";
inline constexpr std::string_view TooManyPages = "too_many_pages";
inline constexpr std::string_view Encrypted = "encrypted";
inline constexpr std::string_view OfficeEncrypted = "office_encrypted";
inline constexpr std::string_view OfficeEngineMissing = "office_engine_missing";
inline constexpr std::string_view OfficeConvertFailed = "office_convert_failed";
inline constexpr std::string_view OfficeTimeout = "office_timeout";
inline constexpr std::string_view OfficeBusy = "office_busy";
inline constexpr std::string_view PrinterMissing = "printer_missing";
inline constexpr std::string_view PrinterOffline = "printer_offline";
inline constexpr std::string_view DuplexUnsupported = "duplex_unsupported";
inline constexpr std::string_view Timeout = "timeout";
inline constexpr std::string_view Interrupted = "interrupted";
inline constexpr std::string_view PrintFailed = "print_failed";
inline constexpr std::string_view FileMissing = "file_missing";
inline constexpr std::string_view SumatraMissing = "sumatra_missing";
}  // namespace code

inline constexpr int kMaxPrinterNameChars = 255;
inline constexpr int kMaxFormNameChars = 100;
inline constexpr int kMinCustomMM = 10;
inline constexpr int kMaxCustomMM = 2000;
inline constexpr int kMaxCopies = 999;
inline constexpr int kMaxPageMM = 2000;

struct Spec {
    // Empty means the system's default printer.
    std::string PrinterName;
    printspec::Kind Kind;
    printspec::ColorMode ColorMode;
    bool Duplex = false;
    printspec::PaperSize PaperSize;
    // Millimetres; used by "custom" only.
    double PaperWidthMM = 0;
    double PaperHeightMM = 0;
    // A paper form of the printer driver; empty means none.
    std::string PaperFormName;
    printspec::Orientation Orientation;
    printspec::ScaleMode ScaleMode;
    int64_t Copies = 0;

    // The cleaned copy, or the first problem found (its message is the
    // whole error text). The record itself is left as it is.
    [[nodiscard]] Result<Spec> Normalize() const;
};

// Width and height in millimetres of the printed page, orientation applied.
// Expects a record Normalize accepted; does not normalise.
[[nodiscard]] Result<std::pair<double, double>> PageDims(const Spec& spec);

}  // namespace tellam::infra::printspec
