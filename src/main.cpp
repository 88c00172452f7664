// tellam: membership and till program for small shops.
#include <cstdio>
#include <string_view>

#include "tellam/build_info.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--version") {
            std::printf("tellam %s\n", tellam::build::kVersion);
            return 0;
        }
    }
    // FIXME: the desktop host and its start-up wiring are not built yet; until
    // then the program only reports its version.
    std::printf("tellam %s\n", tellam::build::kVersion);
    return 0;
}
