#include "base/signal_stack.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace tellam::base {

namespace {

// Enough for a report that formats nothing and walks at most a few dozen
// frames, with room for the larger signal frames of wide vector registers.
constexpr std::size_t kStackSize = 64 * 1024;

class ThreadSignalStack {
public:
    ~ThreadSignalStack() {
        if (base_ == nullptr) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(base_, mapped_);
    }

    bool Use() {
        if (base_ != nullptr) return true;
        stack_t current{};
        if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return true;
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const long min = ::sysconf(_SC_MINSIGSTKSZ);
        std::size_t size = std::max(kStackSize, min > 0 ? 4 * static_cast<std::size_t>(min) : 0);
        size = (size + page - 1) / page * page;
        // One inaccessible page below the stack: a handler that overruns it
        // faults at once instead of writing over whatever lies beneath.
        void* base = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (base == MAP_FAILED) return false;
        ::mprotect(base, page, PROT_NONE);
        stack_t ss{};
        ss.ss_sp = static_cast<char*>(base) + page;
        ss.ss_size = size;
        if (::sigaltstack(&ss, nullptr) != 0) {
            ::munmap(base, size + page);
            return false;
        }
        base_ = base;
        mapped_ = size + page;
        return true;
    }

private:
    void* base_ = nullptr;
    std::size_t mapped_ = 0;
};

thread_local ThreadSignalStack t_stack;

}  // namespace

bool UseSignalStack() { return t_stack.Use(); }

}  // namespace tellam::base
