#pragma once

// Running the built pagewell as a process, the way its client does, and
// reading what it answered.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/context.h"
#include "platform/fs/atomic_file.h"
#include "platform/process/runner.h"

namespace tellam::pagewell::testsupport {

struct Ran {
    int code = -1;
    std::string out;
    std::string err;
};

// Generous: a conversion on a busy machine may take many seconds.
inline Ran RunPagewell(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(180)) {
    auto o = platform::process::Run(base::Context::Background().WithTimeout(limit), TELLAM_PAGEWELL, args);
    return {o.Result.ExitCode, o.Result.Stdout, o.Result.Stderr};
}

// The one record of an answer: exactly one line of JSON.
inline nlohmann::ordered_json OneRecord(const std::string& out) {
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "more than one line: " << out;
    return nlohmann::ordered_json::parse(out, nullptr, false);
}

inline std::vector<std::string> Keys(const nlohmann::ordered_json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

// The folders pagewell makes beside the output while it runs.
inline std::vector<std::string> RunFolders(const std::filesystem::path& dir) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".pagewell-", 0) == 0) found.push_back(name);
    }
    return found;
}

// Live (not zombie) processes whose command line mentions `text`.
inline std::vector<int> ProcessesMentioning(const std::string& text) {
    std::vector<int> pids;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process ending meanwhile fails the read (ESRCH): it is gone.
        const auto line = platform::fs::ReadFile(e.path() / "cmdline");
        if (!line || line->find(text) == std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string statText;
        std::getline(stat, statText);
        const auto close = statText.rfind(')');
        if (close != std::string::npos && close + 2 < statText.size() && statText[close + 2] == 'Z') continue;
        pids.push_back(std::stoi(name));
    }
    return pids;
}

inline bool ProcessAlive(int pid) {
    if (pid <= 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string statText;
    if (!std::getline(stat, statText)) return false;
    const auto close = statText.rfind(')');
    return !(close != std::string::npos && close + 2 < statText.size() && statText[close + 2] == 'Z');
}

}  // namespace tellam::pagewell::testsupport
