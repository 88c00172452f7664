/*
 * Checks application events and fans them out. Emit validates against the registry, then Deliver
 * queues one task per listener and hands the event to the page sink. EmitFromPage adds a stricter
 * gate before the same path. One lock covers both hand-overs, so concurrent emitters reach
 * listeners and pages in the same order.
 */
#include "platform/shell/event_bus.h"

#include <exception>

#include <fmt/format.h>

namespace tellam::platform::shell {

EventBus::EventBus(std::shared_ptr<EventRegistry> registry, WorkerPool& pool, LogFn log, PanicHandler panic,
                   std::function<void(const Event&)> to_pages)
    : registry_(registry ? std::move(registry) : std::make_shared<EventRegistry>()),
      pool_(pool),
      log_(std::move(log)),
      panic_(std::move(panic)),
      to_pages_(std::move(to_pages)) {}

Status EventBus::Refuse(const Event& e, Error err) {
    if (log_) {
        log_(LogLevel::Error, "事件被拒绝", {{"event", e.name}, {"sender", e.sender}, {"error", err.Text()}});
    }
    return Fail(std::move(err));
}

Status EventBus::Emit(Event e) {
    if (e.name.empty()) return Refuse(e, Error::New("事件名不能为空"));
    // Check may rewrite e.data, so receivers see the normalised payload.
    if (auto st = registry_->Check(e.name, e.data); !st) return Refuse(e, st.error());
    Deliver(e);
    return Ok();
}

Status EventBus::EmitFromPage(Event e) {
    auto entry = registry_->Find(e.name);
    // An unregistered name fails here, although Emit would let the program send it.
    if (!entry || entry->page != PageEmit::Yes) {
        return Refuse(e, Error::New(fmt::format("页面不能发送事件 \"{}\"", e.name)));
    }
    return Emit(std::move(e));
}

void EventBus::Deliver(const Event& e) {
    std::lock_guard lock(mu_);
    if (auto it = listeners_.find(e.name); it != listeners_.end()) {
        for (const auto& l : it->second) {
            // The task owns copies of all it uses, so it does not depend on the listener's entry
            // in the map.
            l.queue->Push([fn = l.fn, active = l.active, e, panic = panic_] {
                if (!active->load()) return;
                try {
                    fn(e);
                } catch (const std::exception& ex) {
                    if (panic) panic({"event listener " + e.name, ex.what()});
                } catch (...) {
                    if (panic) panic({"event listener " + e.name, "unknown exception"});
                }
            });
        }
    }
    // Emit accepts unregistered names, colons included, so shell events are held back from pages
    // here.
    if (to_pages_ && e.name.find(':') == std::string::npos) to_pages_(e);
}

ListenerId EventBus::On(std::string name, std::function<void(const Event&)> listener) {
    std::lock_guard lock(mu_);
    ListenerId id = next_id_++;
    listeners_[std::move(name)].push_back({id, std::move(listener), std::make_shared<SerialQueue>(pool_),
                                            std::make_shared<std::atomic<bool>>(true)});
    return id;
}

void EventBus::Off(ListenerId id) {
    std::lock_guard lock(mu_);
    for (auto& [name, list] : listeners_) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->id == id) {
                // Queued tasks share this flag and skip their call once it is false; a call
                // already running is not interrupted.
                it->active->store(false);
                list.erase(it);
                return;
            }
        }
    }
}

}  // namespace tellam::platform::shell
