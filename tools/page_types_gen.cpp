// Writes the pages' TypeScript types of the program's answers and requests
// (controller::PageTypes) to the file named by its argument. The file is
// rewritten only when its text changes, so an unchanged declaration does not
// make the build type-check and bundle the pages again.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "controller/page_types.h"
#include "platform/fs/atomic_file.h"

int main(int argc, char** argv) {
    namespace fs = tellam::platform::fs;
    if (argc != 2) {
        std::cerr << "usage: tellam_page_types_gen OUT.ts\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::string text;
    try {
        text = tellam::controller::PageTypes();
    } catch (const std::exception& e) {
        std::cerr << "page types: " << e.what() << "\n";
        return 1;
    }
    if (auto old = fs::ReadFile(out); old && *old == text) return 0;
    if (auto made = fs::EnsureDir(out.parent_path()); !made) {
        std::cerr << "page types: " << made.error().Text() << "\n";
        return 1;
    }
    if (auto written = fs::WriteFileAtomic(out, text, fs::FileMode::Shared); !written) {
        std::cerr << "page types: " << written.error().Text() << "\n";
        return 1;
    }
    return 0;
}
