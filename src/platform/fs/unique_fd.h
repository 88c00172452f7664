#pragma once

#include <unistd.h>

namespace tellam::platform::fs {

// The one owner of an open file descriptor: closes it when it goes, so that
// no early return can leak it. Move-only; -1 stands for no descriptor.
class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd() { Reset(); }

    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

    // Gives the descriptor up without closing it.
    [[nodiscard]] int Release() noexcept {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor held, if any, and takes `fd`.
    void Reset(int fd = -1) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now and says how it went: 0, or -1 with errno set. A file that
    // was written to may report a lost write only here.
    int Close() noexcept {
        if (fd_ < 0) return 0;
        return ::close(Release());
    }

private:
    int fd_ = -1;
};

}  // namespace tellam::platform::fs
