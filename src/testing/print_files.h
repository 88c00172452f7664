#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Files for the document printing tests, made at test time: PDFs whose page
// n is 200 + n points wide (so the order of pages can be read back), the
// same encrypted by qpdf, and pictures written by the libraries that read them.
namespace tellam::testing {

// A PDF of `pages` pages drawn with cairo; page n is (200 + n) × 400 points.
void WriteNumberedPDF(const std::filesystem::path& path, int pages);
// A PDF of `pages` pages of `w` × `h` points.
void WritePDF(const std::filesystem::path& path, int pages, double w, double h);
// `in` encrypted (AES-256) with the passwords; an empty user password makes
// a file anyone opens but only the owner may change.
void EncryptPDF(const std::filesystem::path& in, const std::filesystem::path& out, const std::string& user,
                const std::string& owner);
// The page widths in points of a PDF file or of PDF bytes.
std::vector<double> PageWidths(const std::filesystem::path& path);
std::vector<double> PageWidthsOf(const std::string& pdf);
// Page sizes (width, height) in points.
std::vector<std::pair<double, double>> PageSizes(const std::filesystem::path& path);
// The pages a page-width list names: page n for width 200 + n.
std::vector<int> PageNumbers(const std::vector<double>& widths);

// Pictures of w × h pixels in a colour gradient.
void WriteJPEG(const std::filesystem::path& path, uint32_t w, uint32_t h, int quality = 85);
void WritePNG(const std::filesystem::path& path, uint32_t w, uint32_t h);
void WriteGIF(const std::filesystem::path& path, uint32_t w, uint32_t h, int frames);
void WriteTIFF(const std::filesystem::path& path, uint32_t w, uint32_t h, int pages);
void WriteBMP(const std::filesystem::path& path, uint32_t w, uint32_t h);
// Only the header of a picture of w × h pixels (enough for Inspect).
void WritePNGHeaderOnly(const std::filesystem::path& path, uint32_t w, uint32_t h);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadAll(const std::filesystem::path& path);

}  // namespace tellam::testing
