// Stands in for a new version of the program in the restart test: writes
// the command line it was started with, one argument a line (its own path
// first), to the file that TELLAM_STAND_IN_RECORD names, and ends.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* record = std::getenv("TELLAM_STAND_IN_RECORD");
    if (record == nullptr) return 2;
    std::FILE* f = std::fopen(record, "w");
    if (f == nullptr) return 3;
    for (int i = 0; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return 0;
}
