/*
 * Passes the arguments after the program name to run, whose result becomes the exit code.
 */
#include <string>
#include <vector>

#include "pagewell/cli.h"

int main(int argc, char** argv) {
    return tellam::pagewell::run(std::vector<std::string>(argv + 1, argv + argc));
}
