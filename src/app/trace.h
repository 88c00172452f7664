#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace tellam::app {

// What the container did, in order: components built or absent from this
// build, start-up calls, stop steps. Tests compare it with the expected
// order; the start-up log names the absent parts from it.
class Trace {
public:
    void Add(std::string entry);
    std::vector<std::string> Entries() const;

private:
    mutable std::mutex mu_;
    std::vector<std::string> entries_;
};

}  // namespace tellam::app
