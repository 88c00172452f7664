#pragma once

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "pagewell/engine.h"

namespace tellam::pagewell {

// The options of one conversion.
struct convertOptions {
    std::string Input;
    std::string Output;
    std::string Kind;
    std::string Engine = "auto";
    std::chrono::nanoseconds Timeout = std::chrono::seconds(60);
};

// The program: the arguments after its name in, the exit code out.
int run(const std::vector<std::string>& args);
int runConvert(const std::vector<std::string>& args);
int runProbe(const std::vector<std::string>& args);

// Why the command line of `convert` was refused.
struct argError {
    std::string text;
};

// The options of `convert`, or why they are refused.
std::variant<convertOptions, argError> parseConvertArgs(const std::vector<std::string>& args);
// The kind from the input's extension, or why there is none.
std::variant<engineKind, argError> detectKind(const std::string& input, const std::string& kind);

// The usage text, ending in a line feed.
extern const char* const kUsage;

}  // namespace tellam::pagewell
