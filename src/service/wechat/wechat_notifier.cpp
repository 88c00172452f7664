/*
 * Fills the checkout text into the input box of the member's WeChat chat, without sending it.
 * NotifyCheckout filters the request and starts a background task; there Deliver looks up the
 * member, finds the chat whose mapped title equals the nickname, sets the clipboard, focuses the
 * window and pastes. Clipboard and keyboard focus belong to the whole desktop, so one mutex is
 * held from the window search to the end of the clipboard wait. A step that fails ends the
 * delivery.
 */
#include "service/wechat/wechat_notifier.h"

#include <thread>

#include "base/text.h"
#include "infra/config/keys.h"
#include "infra/crashlog/crashlog.h"
#include "service/wechat/wechat_paste_lock.h"

namespace tellam::service {

// The local static is created on first use, thread-safely, and is the same for all callers. Code
// that pastes elsewhere must lock this one too, or the two could mix their texts.
std::mutex& WechatPasteMu() {
    static std::mutex mu;
    return mu;
}

namespace {

// Narrows MemberService to the two lookups of the interface. The shared pointer keeps the service
// alive as long as a notifier copy holds the lookup.
class MemberServiceLookup final : public WechatMemberLookup {
public:
    explicit MemberServiceLookup(std::shared_ptr<MemberService> members) : members_(std::move(members)) {}
    Result<model::Member> GetByID(uint64_t id) const override { return members_->GetByID(id); }
    Result<std::vector<model::Member>> FindByNickname(std::string_view nickname) const override {
        return members_->FindByNickname(nickname);
    }

private:
    std::shared_ptr<MemberService> members_;
};

}  // namespace

std::shared_ptr<WechatMemberLookup> WechatMembersOf(std::shared_ptr<MemberService> members) {
    return std::make_shared<MemberServiceLookup>(std::move(members));
}

WechatNotifier::WechatNotifier(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<infra::logger::Logger> log,
                               std::shared_ptr<const WechatMemberLookup> members,
                               std::shared_ptr<const WechatNameMapper> mapper, Desk desk)
    : cfg_(std::move(cfg)),
      log_(log ? std::move(log) : infra::logger::NewDiscard()),
      members_(std::move(members)),
      mapper_(std::move(mapper)),
      desk_(std::move(desk)) {}

void WechatNotifier::Sleep(std::chrono::milliseconds d) const {
    if (desk_.sleep) desk_.sleep(d);
    else std::this_thread::sleep_for(d);
}

void WechatNotifier::NotifyCheckout(uint64_t memberID, std::string text) const {
    if (!cfg_->Get(infra::config::keys::WechatAutoOpenPos) || memberID == 0 || text.empty()) return;
    // The task holds what it uses, so it may outlive the checkout and this object.
    auto self = std::make_shared<WechatNotifier>(*this);
    // The ID is copied and the text moved into the task, so nothing in it refers to the caller's
    // variables.
    infra::crashlog::Go(log_, "wxchat-notify",
                        [self, memberID, text = std::move(text)] { self->Deliver(memberID, text); });
}

void WechatNotifier::Deliver(uint64_t memberID, const std::string& text) const {
    // The member is read when the task runs, so a nickname changed since the checkout is the one
    // searched for.
    auto member = members_->GetByID(memberID);
    if (!member) {
        log_->Error("微信联动：结账回写取会员失败", {{"memberId", memberID}, {"error", member.error()}});
        return;
    }
    const std::string nickname = base::TrimSpace(member->Nickname);
    if (nickname.empty()) return;
    // From the window search to the client's fetch of the text, one paste
    // at a time in the whole program (see WechatPasteMu).
    std::lock_guard paste(WechatPasteMu());
    // The comparison is exact, on trimmed text. With the pattern "^(.+)-\d+$" and the template
    // "${1}", the title "小王-8899" maps to "小王" and fits the member of that name.
    auto chat = desk_.wxchat->FindFirst([&](std::string_view title) {
        auto mapped = mapper_->Map(title);
        return mapped && *mapped == nickname;
    });
    if (!chat) {
        log_->Log(infra::logger::Level::Debug, "微信联动：未找到对应聊天窗口，跳过结账回写", {{"member", nickname}});
        return;
    }
    // Asked before the clipboard is touched, so a refusal leaves what the user had copied in
    // place.
    if (desk_.shellStarted && !desk_.shellStarted()) return;
    // Writing before the focus change means a clipboard failure here leaves the user's active
    // window alone.
    if (!desk_.clipboard->SetText(text)) {
        log_->Warn("微信联动：写入剪贴板失败，跳过结账回写", {{"member", nickname}});
        return;
    }
    auto focused = desk_.wxchat->Focus(*chat);
    // The clock starts after Focus returns, so time spent in the IsActive check counts towards the
    // settling time.
    const auto focusStarted = std::chrono::steady_clock::now();
    // A window that did not become active is turned into an error, so the branch below handles it
    // like a failed Focus.
    if (focused && !desk_.wxchat->IsActive(chat->Handle, kFocusSettle))
        focused = Fail(Error::New("聊天窗口没有成为活动窗口"));
    if (!focused) {
        // Ctrl+V now would land in whatever window has the focus.
        log_->Warn("微信联动：聚焦聊天窗口失败", {{"member", nickname}, {"error", focused.error()}});
        return;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              focusStarted);
    // Sleeps only for the remainder: were kFocusSettle 300 ms and the check took 120, this would
    // wait 180.
    if (waited < kFocusSettle) Sleep(kFocusSettle - waited);
    // Whatever was copied meanwhile by someone outside the lock, the chat
    // gets this text.
    if (!desk_.clipboard->SetText(text)) {
        // The chat has the focus by now, but no key has been sent, so its input box is unchanged.
        log_->Warn("微信联动：写入剪贴板失败，跳过结账回写", {{"member", nickname}});
        return;
    }
    // SendPaste is given no window, so it relies on the focus established above; keep it after the
    // activity check and the second clipboard write.
    if (auto pasted = desk_.wxchat->SendPaste(); !pasted) {
        log_->Warn("微信联动：粘贴结账信息失败", {{"member", nickname}, {"error", pasted.error()}});
        return;
    }
    // The client fetches the text after the key: keep it until then.
    desk_.clipboard->WaitServed(kFetchGrace);
    log_->Info("微信联动：已把结账信息填入微信输入框（未发送）", {{"member", nickname}});
}

std::shared_ptr<WechatNotifier> NewWechatNotifier(std::shared_ptr<infra::config::Config> cfg,
                                                  std::shared_ptr<infra::logger::Logger> log,
                                                  std::shared_ptr<const WechatMemberLookup> members,
                                                  std::shared_ptr<const WechatNameMapper> mapper,
                                                  WechatNotifier::Desk desk) {
    return std::make_shared<WechatNotifier>(std::move(cfg), std::move(log), std::move(members), std::move(mapper),
                                            std::move(desk));
}

}  // namespace tellam::service
