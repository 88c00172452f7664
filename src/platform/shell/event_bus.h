#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/shell/event.h"
#include "platform/shell/event_registry.h"
#include "platform/shell/log.h"
#include "platform/shell/serial_queue.h"
#include "platform/shell/worker_pool.h"

namespace tellam::platform::shell {

using ListenerId = std::uint64_t;

// Delivery of application events to the program's listeners and to the
// pages. What callers can rely on:
// - Emit never waits for listeners or pages; it may be called from any thread.
// - Each listener receives its events one at a time, in the order they were
//   emitted, on a worker thread; different listeners run at the same time.
// - A registered name only travels with a payload of its registered type; a
//   mismatch is refused (nothing is delivered) and reported to the log.
// - A listener that throws is reported to the panic handler; the others and
//   later events are not affected.
class EventBus {
public:
    // `to_pages` receives every delivered event except the shell's own; it is
    // called with the bus lock held, in emit order, and must not block.
    EventBus(std::shared_ptr<EventRegistry> registry, WorkerPool& pool, LogFn log, PanicHandler panic,
             std::function<void(const Event&)> to_pages);

    [[nodiscard]] Status Emit(Event e);
    // A page's emit: only names registered as emittable by pages pass.
    [[nodiscard]] Status EmitFromPage(Event e);

    ListenerId On(std::string name, std::function<void(const Event&)> listener);
    // Removes a listener; events already queued for it are dropped.
    void Off(ListenerId id);

    EventRegistry& Registry() { return *registry_; }

private:
    struct Listener {
        ListenerId id;
        std::function<void(const Event&)> fn;
        std::shared_ptr<SerialQueue> queue;
        std::shared_ptr<std::atomic<bool>> active;
    };

    Status Refuse(const Event& e, Error err);
    void Deliver(const Event& e);

    std::shared_ptr<EventRegistry> registry_;
    WorkerPool& pool_;
    LogFn log_;
    PanicHandler panic_;
    std::function<void(const Event&)> to_pages_;
    std::mutex mu_;
    ListenerId next_id_ = 1;
    std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
};

}  // namespace tellam::platform::shell
