#pragma once

#include <filesystem>
#include <vector>

#include "base/error.h"

namespace tellam::infra::printjob {

// A PDF made of chosen pages of another, in the order given, in a private
// folder (0700) of the temporary folder that goes with the object.
class PageSelection {
public:
    [[nodiscard]] static tellam::Result<PageSelection> Make(const std::filesystem::path& source, const std::vector<int>& pages);
    ~PageSelection();
    PageSelection(PageSelection&& other) noexcept : dir_(std::move(other.dir_)) { other.dir_.clear(); }
    PageSelection& operator=(PageSelection&&) = delete;
    PageSelection(const PageSelection&) = delete;

    std::filesystem::path Path() const { return dir_ / "pages.pdf"; }

private:
    explicit PageSelection(std::filesystem::path dir) : dir_(std::move(dir)) {}
    std::filesystem::path dir_;
};

// The temporary folder: $TMPDIR, else "/tmp".
std::filesystem::path TempRoot();

}  // namespace tellam::infra::printjob
