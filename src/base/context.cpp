/*
 * Keeps deadlines and cancellation in a tree of shared states. A parent knows its children through
 * weak pointers, and End() records the first reason and passes it down. No timer watches the
 * deadlines: a passed one is noticed when Err() or WaitUntil() looks, and that look ends the
 * children too. The mutex guards the reason and the children; the deadline is set before a state
 * is shared and is read without the lock.
 */
#include "base/context.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tellam::base {

struct Context::State {
    std::optional<Clock::time_point> deadline;
    std::mutex mu;
    std::condition_variable cv;
    std::optional<Error> err;
    std::vector<std::weak_ptr<State>> children;

    // Ends this state and its children with `why` unless it ended already.
    void End(const Error& why) {
        std::vector<std::weak_ptr<State>> kids;
        {
            std::lock_guard lock(mu);
            if (err) return;
            err = why;
            kids.swap(children);
        }
        cv.notify_all();
        // Done after the lock is released, so no two states' mutexes are held at once. A child
        // that no context holds any more is skipped.
        for (auto& k : kids) {
            if (auto child = k.lock()) child->End(why);
        }
    }

    // The reason, noticing a passed deadline on the way.
    std::optional<Error> Reason() {
        {
            std::lock_guard lock(mu);
            // An instant equal to the deadline already counts as passed.
            if (err || !deadline || Clock::now() < *deadline) return err;
        }
        End(ErrDeadlineExceeded);
        // Read again, because another thread may have cancelled between the two locks. End() then
        // kept that first reason, and it is the one to report.
        std::lock_guard lock(mu);
        return err;
    }
};

Context Context::Background() { return Context(std::make_shared<State>()); }

Context Context::Child(std::optional<Clock::time_point> deadline) const {
    auto child = std::make_shared<State>();
    child->deadline = deadline;
    std::optional<Error> ended;
    {
        // The check and the registration share one lock. Otherwise the parent could end in
        // between, and the child would be added to a list that is never walked again.
        std::lock_guard lock(state_->mu);
        ended = state_->err;
        if (!ended) {
            // Clears out children that are gone, so a long-lived parent doesn't gather dead
            // entries.
            std::erase_if(state_->children, [](const std::weak_ptr<State>& w) { return w.expired(); });
            state_->children.push_back(child);
        }
    }
    // A child of an ended context is born ended, with the parent's reason.
    if (ended) child->End(*ended);
    return Context(child);
}

Context Context::WithDeadline(Clock::time_point deadline) const {
    return Child(state_->deadline ? std::min(*state_->deadline, deadline) : deadline);
}

Context Context::WithTimeout(Clock::duration timeout) const { return WithDeadline(Clock::now() + timeout); }

std::pair<Context, std::function<void()>> Context::WithCancel() const {
    // Takes over the parent's deadline, so the child notices it by itself even if nobody asks the
    // parent.
    Context child = Child(state_->deadline);
    // The cancel function doesn't keep the state alive; once the last context holding it is gone,
    // calling it does nothing.
    std::weak_ptr<State> weak = child.state_;
    return {child, [weak] {
                if (auto s = weak.lock()) s->End(ErrCanceled);
            }};
}

std::optional<Context::Clock::time_point> Context::Deadline() const { return state_->deadline; }

std::optional<Error> Context::Err() const { return state_->Reason(); }

bool Context::WaitUntil(Clock::time_point until) const {
    {
        std::unique_lock lock(state_->mu);
        const Clock::time_point end = state_->deadline ? std::min(until, *state_->deadline) : until;
        // The predicate guards against spurious wake-ups and returns at once if the context had
        // already ended.
        state_->cv.wait_until(lock, end, [&] { return state_->err.has_value(); });
        if (state_->err) return true;
    }
    // The time ran out without a reason being set. Reason() decides whether that was the deadline
    // or only `until`; it takes the mutex itself, so the lock above must be released first.
    return state_->Reason().has_value();
}

}  // namespace tellam::base
