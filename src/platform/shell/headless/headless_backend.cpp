/*
 * Runs the UI queue on a condition variable and passes simulated or bridged input on to the host.
 * Attach comes first, since it stores the host and creates the tray and shortcut fakes; BeforeLoop
 * then starts signals and the optional bridge, RunLoop blocks until QuitLoop, and AfterLoop stops
 * what was started. Two locks keep separate state: loop_mu_ guards the wake and quit flags, mu_
 * the recorded pushes, the last menu and the focused window.
 */
#include "platform/shell/headless/headless_backend.h"

#include <chrono>
#include <future>

#include "platform/shell/headless/headless_window.h"

namespace tellam::platform::shell::headless {

HeadlessBackend::HeadlessBackend(HeadlessOptions opts) : opts_(std::move(opts)) {}

// The callbacks given to the bridge and to the signals capture this, so both are stopped before
// any member is destroyed, even when AfterLoop was never reached.
HeadlessBackend::~HeadlessBackend() {
    if (bridge_) bridge_->Stop();
    signals_.Stop();
}

Status HeadlessBackend::Attach(BackendHost& host) {
    host_ = &host;
    auto run = [this](std::string context, std::function<void()> fn) { host_->RunCallback(std::move(context), std::move(fn)); };
    tray_ = std::make_unique<FakeTray>(run);
    shortcuts_ = std::make_unique<FakeGlobalShortcuts>(run);
    // The flag is set under the lock, so a wake that arrives while RunLoop is draining is seen at
    // its next wait instead of being lost.
    host.Ui().SetWake([this] {
        std::lock_guard lock(loop_mu_);
        wake_ = true;
        loop_cv_.notify_all();
    });
    return Ok();
}

Result<std::unique_ptr<NativeWindow>> HeadlessBackend::CreateNativeWindow(WindowCore& core, const WindowOptions&) {
    // The limits apply before the native window exists: 800x600 with a minimum width of 1024 and
    // no other limits starts as 1024x600.
    core.Update([&](WindowState& s) { s.size = ClampSize(s.size, s.minSize, s.maxSize); });
    return std::unique_ptr<NativeWindow>(std::make_unique<HeadlessWindow>(core, *this));
}

Status HeadlessBackend::BeforeLoop() {
    if (host_ == nullptr) return Fail("后端尚未接入应用");
    {
        // Cleared before signals and bridge start, so a quit asked for through either of them
        // stays set until RunLoop reads it.
        std::lock_guard lock(loop_mu_);
        quit_ = false;
    }
    // Signals first: the bridge announces itself in its info file, and a
    // caller that reads it may send SIGTERM at once.
    if (host_->Options().handleSignals) {
        auto started = signals_.Start([this] {
            host_->Log(LogLevel::Info, "收到退出信号");
            host_->RequestQuit();
        });
        // The result has two levels: an error fails the start, while a false value only means the
        // signals are handled elsewhere and the start goes on.
        if (!started) return Fail(started.error());
        if (!*started) host_->Log(LogLevel::Debug, "另一个应用已在处理退出信号");
    }
    if (opts_.serveHttp) {
        bridge_ = std::make_unique<HttpBridge>(*host_, opts_.http);
        bridge_->SetClipboardAid([this] {
            nlohmann::json texts = nlohmann::json::array();
            for (const auto& e : clipboard_.Entries()) {
                // Cut to whole milliseconds since the epoch of the entry's clock, so 1.2345 s
                // becomes 1234.
                const auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(e.at.time_since_epoch()).count();
                texts.push_back({{"text", e.text}, {"atMs", ms}});
            }
            return nlohmann::json{{"texts", std::move(texts)}};
        });
        // The aids are all set before Start, so the bridge has them when its first request comes
        // in.
        if (opts_.scriptedDialogs) bridge_->SetDialogsAid({[this] { return DialogsState(); },
                                                            [this](const nlohmann::json& body) { return QueueDialogAnswers(body); }});
        bridge_->SetContextMenuAid({[this] { return ContextMenuState(); },
                                    [this](const nlohmann::json& body) { return ChooseContextMenuItem(body); }});
        // The window list can only be read: the second slot, which holds an action for dialogs and
        // context menus, stays empty.
        bridge_->SetWindowsAid({[this] { return WindowsState(); }, {}});
        if (auto st = bridge_->Start(); !st) {
            // A bridge that failed to start is dropped, so PushEvent, AfterLoop and the destructor
            // find null and skip it.
            bridge_.reset();
            return Fail(st.error());
        }
    }
    return Ok();
}

namespace {

nlohmann::json FiltersJson(const std::vector<FileFilter>& filters) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& f : filters) out.push_back({{"name", f.name}, {"patterns", f.patterns}});
    return out;
}

}  // namespace

// The type held by each recorded request decides its kind and which fields are reported; folder
// and message entries carry no filters.
nlohmann::json HeadlessBackend::DialogsState() const {
    nlohmann::json asked = nlohmann::json::array();
    for (const auto& r : dialogs_.Requests()) {
        if (const auto* o = std::get_if<OpenFileOptions>(&r)) {
            asked.push_back({{"kind", "open"}, {"title", o->title}, {"filters", FiltersJson(o->filters)}});
        } else if (const auto* s = std::get_if<SaveFileOptions>(&r)) {
            asked.push_back({{"kind", "save"}, {"title", s->title}, {"fileName", s->fileName},
                             {"filters", FiltersJson(s->filters)}});
        } else if (const auto* f = std::get_if<FolderOptions>(&r)) {
            asked.push_back({{"kind", "folder"}, {"title", f->title}});
        } else if (const auto* m = std::get_if<MessageOptions>(&r)) {
            asked.push_back({{"kind", "message"}, {"title", m->title}, {"message", m->message}});
        }
    }
    return {{"asked", std::move(asked)}, {"queued", dialogs_.QueuedFileAnswers()}};
}

Status HeadlessBackend::QueueDialogAnswers(const nlohmann::json& body) {
    auto it = body.find("answers");
    // On a body that is not an object, find returns the end, so it is refused here like a missing
    // list. An empty array passes and queues nothing.
    if (it == body.end() || !it->is_array()) return Fail("answers 必须是数组");
    // Checked in full first, so a bad list queues nothing.
    std::vector<Result<std::string>> answers;
    for (const auto& a : *it) {
        // The forms are tried in the order path, cancel, error, so an entry with both a path and
        // cancel answers with the path. An empty path falls through and is refused unless the
        // entry also has one of the other forms.
        if (a.is_object() && a.contains("path") && a["path"].is_string() && !a["path"].get<std::string>().empty()) {
            answers.emplace_back(a["path"].get<std::string>());
        } else if (a.is_object() && a.value("cancel", false) == true) {
            answers.emplace_back(Fail(ErrDialogCancelled));
        } else if (a.is_object() && a.contains("error") && a["error"].is_string()) {
            answers.emplace_back(Fail(a["error"].get<std::string>()));
        } else {
            return Fail("每个回答须为 {\"path\"}、{\"cancel\": true} 或 {\"error\"}");
        }
    }
    for (auto& a : answers) dialogs_.QueueFileAnswer(std::move(a));
    return Ok();
}

void HeadlessBackend::AfterLoop() {
    signals_.Stop();
    if (bridge_) bridge_->Stop();
}

void HeadlessBackend::RunLoop() {
    for (;;) {
        {
            std::unique_lock lock(loop_mu_);
            loop_cv_.wait(lock, [this] { return wake_ || quit_; });
            // Quit wins over wake: with both set the loop returns without another drain, and tasks
            // still queued stay there.
            if (quit_) return;
            // Cleared before Drain, so a task posted during the drain sets it again and gets
            // another pass. Several wakes before this point cost one drain.
            wake_ = false;
        }
        // Runs without loop_mu_, because a task may post more work or call QuitLoop, and both take
        // that lock.
        host_->Ui().Drain();
    }
}

void HeadlessBackend::QuitLoop() {
    std::lock_guard lock(loop_mu_);
    quit_ = true;
    loop_cv_.notify_all();
}

void HeadlessBackend::PushEvent(const Event& e) {
    {
        std::lock_guard lock(mu_);
        pushes_.push_back(e);
        // With a limit of 1000 the 1001st event pushes out the oldest; with a limit of 0 nothing
        // is kept.
        if (pushes_.size() > opts_.maxRecordedPushes) pushes_.erase(pushes_.begin());
    }
    // Sent after mu_ is released, so a slow bridge does not hold up readers of the record.
    if (bridge_) bridge_->Push(e);
}

void HeadlessBackend::ShowContextMenu(WindowCore& window, std::shared_ptr<Menu> menu, std::string data, Position at) {
    std::lock_guard lock(mu_);
    last_menu_ = ShownMenu{window.Name(), std::move(menu), std::move(data), at};
    // Lets a caller that polls ContextMenuState tell a second showing of the same menu from the
    // first.
    ++menus_shown_;
}

std::vector<Event> HeadlessBackend::PagePushes() const {
    std::lock_guard lock(mu_);
    return pushes_;
}

std::optional<HeadlessBackend::ShownMenu> HeadlessBackend::LastContextMenu() const {
    std::lock_guard lock(mu_);
    return last_menu_;
}

bool HeadlessBackend::ClickContextMenuItem(const std::string& label) {
    // Works on a copy, so mu_ is not held while the action runs and the menu stays alive if
    // another is shown meanwhile. The record is not cleared, so the same menu can be clicked
    // again.
    auto shown = LastContextMenu();
    if (!shown || !shown->menu) return false;
    auto found = shown->menu->FindText(label);
    if (!found) return false;
    MenuClick click{shown->window, {{"contextMenuData", shown->data}}};
    host_->RunCallback("context menu " + label, [found, click] { found->Activate(click); });
    return true;
}

nlohmann::json HeadlessBackend::ContextMenuState() const {
    std::optional<ShownMenu> shown;
    std::uint64_t count = 0;
    {
        // Menu and count are copied under one lock, so the reported count belongs to the reported
        // menu.
        std::lock_guard lock(mu_);
        shown = last_menu_;
        count = menus_shown_;
    }
    if (!shown || !shown->menu) return {{"shown", false}, {"count", count}};
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : shown->menu->Items()) {
        if (item->GetKind() == MenuItem::Kind::Separator) {
            items.push_back({{"separator", true}});
        } else {
            items.push_back({{"label", item->Label()}});
        }
    }
    return {{"shown", true}, {"count", count}, {"window", shown->window}, {"data", shown->data}, {"items", std::move(items)}};
}

// Every window the program has, shown or not: a browser standing in for the
// desktop's web views opens a window's page once the program has made the
// window, as the web view would have loaded it, instead of waiting until the
// program shows it without the page having said it is ready.
nlohmann::json HeadlessBackend::WindowsState() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& core : host_->OpenWindows()) {
        // One copy of the state, so title, address and visibility come from the same moment.
        WindowState s = core->State();
        list.push_back({{"name", core->Name()}, {"title", s.title}, {"url", s.url}, {"visible", s.visible}});
    }
    return {{"windows", std::move(list)}};
}

Status HeadlessBackend::ChooseContextMenuItem(const nlohmann::json& body) {
    auto it = body.find("label");
    if (it == body.end() || !it->is_string()) return Fail("label 必须是文本");
    // A false result covers both no menu shown yet and a label the menu lacks, so the two share
    // one message.
    if (!ClickContextMenuItem(it->get<std::string>())) return Fail("没有显示中的菜单项：" + it->get<std::string>());
    return Ok();
}

bool HeadlessBackend::SimulateUserClose(const std::string& window) {
    auto core = host_->FindWindow(window);
    if (!core) return false;
    bool closed = false;
    // The closure writes to a local that is read right after, so this relies on Invoke returning
    // only once the closure has run.
    host_->Ui().Invoke([&] {
        // Checked inside the closure because the window may go away between the lookup and its
        // turn on the UI queue.
        if (!core->Alive() || core->Native() == nullptr) return;
        if (core->RunClosingHooks()) {
            core->Native()->Destroy();
            closed = true;
        }
    });
    return closed;
}

void HeadlessBackend::SimulateRuntimeReady(const std::string& window) {
    if (auto core = host_->FindWindow(window)) core->Fire({WindowEventKind::RuntimeReady, window, {}, {}});
}

void HeadlessBackend::SimulateFilesDropped(const std::string& window, FilesDropped drop) {
    auto core = host_->FindWindow(window);
    // The drop is ignored without any report when the window is unknown, does not accept files, or
    // no paths came with it.
    if (!core || !core->State().fileDrop || drop.paths.empty()) return;
    core->Fire({WindowEventKind::FilesDropped, window, {}, std::move(drop)});
}

bool HeadlessBackend::SimulateKey(const std::string& window, const std::string& accelerator) {
    auto acc = ParseAccelerator(accelerator);
    // Text that does not parse as a combination counts as not taken and never reaches the host.
    return acc && host_->DispatchKey(*acc, window);
}

nlohmann::json HeadlessBackend::SimulatePageText(const std::string& window, std::string_view text) {
    return Answered(window, ParsePageMessage(text));
}

nlohmann::json HeadlessBackend::SimulatePageMessage(const std::string& window, nlohmann::json msg) {
    return Answered(window, std::move(msg));
}

// Turns the host's reply callback into a blocking call. The host must reply exactly once: without
// a reply get() keeps waiting, and a second set_value would throw. Do not call it from a thread
// the host needs to produce the reply.
nlohmann::json HeadlessBackend::Answered(const std::string& window, PageMessage msg) {
    auto done = std::make_shared<std::promise<nlohmann::json>>();
    auto answer = done->get_future();
    host_->HandlePageMessage(window, std::move(msg), [done](AnswerJson reply) { done->set_value(std::move(reply)); });
    return answer.get();
}

void HeadlessBackend::MoveFocusTo(WindowCore* core) {
    // Held across both updates, so two moves at once cannot leave two windows marked as focused.
    // Nothing run by Update may take mu_ again.
    std::lock_guard lock(mu_);
    if (focused_ != nullptr && focused_ != core) focused_->Update([](WindowState& s) { s.focused = false; });
    focused_ = core;
    core->Update([](WindowState& s) { s.focused = true; });
}

void HeadlessBackend::Forget(WindowCore* core) {
    std::lock_guard lock(mu_);
    // Does nothing for a window without focus, so callers need not check first. Clearing the
    // pointer keeps a later MoveFocusTo from updating a window that is gone; no other window gets
    // the focus instead.
    if (focused_ != core) return;
    core->Update([](WindowState& s) { s.focused = false; });
    focused_ = nullptr;
}

}  // namespace tellam::platform::shell::headless
