#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "base/error.h"

namespace tellam::base {

// Why a context ended.
inline const Error ErrCanceled = Error::New("操作已取消");
inline const Error ErrDeadlineExceeded = Error::New("操作超时");

// The bounds of one piece of long work handed down through the calls that do
// it: a deadline and a cancellation, either of which ends the work. A child
// ends when its parent does, or earlier; copies share one state, so a copy is
// as cheap as a pointer and every holder sees the same end.
class Context {
public:
    using Clock = std::chrono::steady_clock;

    // The root: no deadline, never cancelled.
    static Context Background();

    // A child that also ends at `deadline` (the earlier of it and this
    // context's own deadline counts).
    Context WithDeadline(Clock::time_point deadline) const;
    Context WithTimeout(Clock::duration timeout) const;
    // A child and the function that cancels it (and its children); calling
    // the function again, or after the child ended, does nothing.
    std::pair<Context, std::function<void()>> WithCancel() const;

    std::optional<Clock::time_point> Deadline() const;
    // ErrCanceled or ErrDeadlineExceeded once the context has ended (the
    // first reason stays), nothing while it runs.
    std::optional<Error> Err() const;
    bool Done() const { return Err().has_value(); }

    // Waits until the context ends or `until` comes, whichever is first;
    // true when the context has ended.
    bool WaitUntil(Clock::time_point until) const;
    struct State;

private:
    explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Context Child(std::optional<Clock::time_point> deadline) const;
    std::shared_ptr<State> state_;
};

}  // namespace tellam::base
