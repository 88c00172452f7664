// Xlib first, its macros dropped (see x11_window_system.cpp).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status
#undef Bool
#undef True
#undef False

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/desktop/x11_client_desktop.h"

namespace tellam::platform::desktop {
namespace {

// Holds CLIPBOARD for the text set last and answers other programs' requests
// for it. Xlib connections are not shared between threads here: the serving
// thread alone talks to its display, and SetText hands it the text through
// the lock and a wake-up pipe.
class X11Clipboard final : public Clipboard {
public:
    explicit X11Clipboard(std::string displayName) : displayName_(std::move(displayName)) {}

    // The thread polls wake_[0], so the pipe may be closed only after the join. The display is
    // closed by the thread itself as it leaves Serve.
    ~X11Clipboard() override {
        {
            std::lock_guard lock(mu_);
            stopping_ = true;
        }
        Wake();
        if (thread_.joinable()) thread_.join();
        if (wake_[0] >= 0) close(wake_[0]);
        if (wake_[1] >= 0) close(wake_[1]);
    }

    // Blocks until the serving thread has claimed the selection for this text or a newer one. Each
    // call takes its own generation number to wait for.
    Status SetText(std::string text) override {
        std::unique_lock lock(mu_);
        TL_CHECK(StartLocked(lock));
        pending_ = std::move(text);
        ++generation_;
        const auto want = generation_;
        served_ = false;
        lock.unlock();
        // The text is stored before the wake-up byte is written, so the thread finds it when it
        // wakes.
        Wake();
        lock.lock();
        // If calls 3 and 4 overlap, the thread may see only the text of 4 and set owned_ to 4;
        // that also satisfies the caller waiting for 3, whose text was replaced.
        cv_.wait(lock, [&] { return owned_ >= want || failed_ || stopping_; });
        if (owned_ < want) return Fail(Error::New("写入剪贴板失败"));
        return Ok();
    }

    // Returns true once the latest text has been handed to a requestor, false if the timeout
    // passes first.
    bool WaitServed(std::chrono::milliseconds timeout) override {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, timeout, [&] { return served_; });
    }

private:
    // Requires mu_, which the unused lock parameter stands for. The display, atoms and owner
    // window are set up before the thread starts, so the thread can read them without the lock.
    Status StartLocked(std::unique_lock<std::mutex>&) {
        if (failed_) return Fail(ErrNoDisplay);
        if (thread_.joinable()) return Ok();
        dpy_ = XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str());
        if (dpy_ == nullptr) return Fail(ErrNoDisplay);
        // Non-blocking ends matter on both sides: the drain loop in Serve stops when the pipe is
        // empty, and Wake cannot hang on a full one.
        if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
            XCloseDisplay(dpy_);
            dpy_ = nullptr;
            return Fail(Error::FromErrno("写入剪贴板失败", errno));
        }
        clipboard_ = XInternAtom(dpy_, "CLIPBOARD", 0);
        targets_ = XInternAtom(dpy_, "TARGETS", 0);
        utf8_ = XInternAtom(dpy_, "UTF8_STRING", 0);
        text_ = XInternAtom(dpy_, "TEXT", 0);
        plain_ = XInternAtom(dpy_, "text/plain;charset=utf-8", 0);
        // Never mapped; it exists only to own the selection and receive requests for it.
        owner_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), -10, -10, 1, 1, 0, 0, 0);
        XFlush(dpy_);
        thread_ = std::thread([this] { Serve(); });
        return Ok();
    }

    void Wake() {
        if (wake_[1] < 0) return;
        char b = 1;
        // A failed write on a full pipe loses nothing, since unread bytes already there will wake
        // the thread.
        [[maybe_unused]] auto n = write(wake_[1], &b, 1);
    }

    void Serve() {
        Display* dpy = dpy_;
        for (;;) {
            std::optional<std::string> take;
            std::uint64_t gen = 0;
            {
                std::lock_guard lock(mu_);
                // Tested before pending_, so text not yet taken is dropped at shutdown.
                if (stopping_) break;
                if (pending_) {
                    take = std::move(pending_);
                    // Moving from an optional leaves it engaged, so without the reset the next
                    // pass would take an empty string as new text.
                    pending_.reset();
                    gen = generation_;
                }
            }
            if (take) {
                current_ = std::move(*take);
                XSetSelectionOwner(dpy, clipboard_, owner_, CurrentTime);
                // XSetSelectionOwner has no reply, so asking for the owner is what confirms the
                // claim.
                const bool ok = XGetSelectionOwner(dpy, clipboard_) == owner_;
                {
                    std::lock_guard lock(mu_);
                    if (ok) owned_ = gen;
                    else failed_ = true;
                }
                cv_.notify_all();
            }
            // Xlib may already have read events into its own queue, for example while waiting for
            // the owner reply. The socket would then look idle to poll, so the queue is emptied
            // first.
            while (XPending(dpy) > 0) {
                XEvent ev;
                XNextEvent(dpy, &ev);
                if (ev.type == SelectionRequest) Answer(dpy, ev.xselectionrequest);
            }
            pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {wake_[0], POLLIN, 0}};
            // The timeout makes the loop look at stopping_ and pending_ again about every second
            // even without a wake-up.
            poll(fds, 2, 1000);
            if (fds[1].revents & POLLIN) {
                char buf[64];
                while (read(wake_[0], buf, sizeof buf) > 0) {
                }
            }
        }
        XDestroyWindow(dpy, owner_);
        XCloseDisplay(dpy);
    }

    void Answer(Display* dpy, const XSelectionRequestEvent& req) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = dpy;
        reply.requestor = req.requestor;
        reply.selection = req.selection;
        reply.target = req.target;
        reply.time = req.time;
        // Old clients leave the property out and mean the target's name.
        Atom property = req.property != 0 ? req.property : req.target;
        // A reply with property 0 tells the requestor it was refused; this stands unless a branch
        // below writes the data.
        reply.property = 0;
        if (req.selection == clipboard_) {
            if (req.target == targets_) {
                Atom offered[] = {targets_, utf8_, plain_, text_, XA_STRING};
                XChangeProperty(dpy, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(offered), 5);
                reply.property = property;
            } else if (req.target == utf8_ || req.target == plain_ || req.target == text_ ||
                       req.target == XA_STRING) {
                // TEXT leaves the encoding to the owner, so the reply names the actual type,
                // UTF8_STRING.
                Atom type = req.target == text_ ? utf8_ : req.target;
                XChangeProperty(dpy, req.requestor, property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(current_.data()),
                                static_cast<int>(current_.size()));
                reply.property = property;
                {
                    std::lock_guard lock(mu_);
                    // With generation_ 5 and owned_ 4, the text just sent was the older one, so it
                    // does not count as serving the latest.
                    if (owned_ == generation_ && !pending_) served_ = true;
                }
                cv_.notify_all();
            }
        }
        // With an event mask of 0 the server delivers the event to the client that created the
        // requestor window.
        XSendEvent(dpy, req.requestor, 0, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(dpy);
    }

    const std::string displayName_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::optional<std::string> pending_;
    std::uint64_t generation_ = 0;
    // Highest generation whose claim succeeded; it trails generation_ while a newer text is
    // waiting to be claimed.
    std::uint64_t owned_ = 0;
    bool served_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    std::thread thread_;
    int wake_[2] = {-1, -1};
    // Used by the serving thread only, once it runs.
    Display* dpy_ = nullptr;
    Window owner_ = 0;
    Atom clipboard_ = 0, targets_ = 0, utf8_ = 0, text_ = 0, plain_ = 0;
    std::string current_;
};

}  // namespace

std::shared_ptr<Clipboard> NewX11Clipboard(std::string displayName) {
    return std::make_shared<X11Clipboard>(std::move(displayName));
}

}  // namespace tellam::platform::desktop
