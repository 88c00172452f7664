/*
 * Turns a chat opened in WeChat into a window for the matching member. An event passes the
 * configuration switch and a check of its payload, then the chat title is mapped to a nickname,
 * the login is checked and the member is looked up. A window opens only for a single match. Nobody
 * waits for a result, so failures and most skips end in the log.
 */
#include "controller/wechat/wechat_auto_pos.h"

#include "base/text.h"
#include "infra/config/keys.h"
#include "infra/crashlog/crashlog.h"
#include "model/enums.h"
#include "service/wechat/wechat_open_target.h"

namespace tellam::controller {

// A null logger is replaced by one that discards, so the methods can log without checking.
WechatAutoPos::WechatAutoPos(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<infra::logger::Logger> log,
                             std::shared_ptr<const Guard> guard,
                             std::shared_ptr<const service::WechatMemberLookup> members,
                             std::shared_ptr<const service::WechatNameMapper> mapper, WechatContactWindows windows)
    : cfg_(std::move(cfg)),
      log_(log ? std::move(log) : infra::logger::NewDiscard()),
      guard_(std::move(guard)),
      members_(std::move(members)),
      mapper_(std::move(mapper)),
      windows_(std::move(windows)) {}

void WechatAutoPos::OnChatOpened(const nlohmann::json& payload) const {
    // The switch is read on each event, so turning it off also stops events that arrive while the
    // listener stays registered.
    if (!cfg_->Get(infra::config::keys::WechatAutoOpenPos)) return;
    // The handle is read as unsigned below, where -1 would turn into a huge number, so negative
    // ones are dropped here along with wrong types.
    if (!payload.is_object() || !payload.contains("title") || !payload["title"].is_string() ||
        !payload.contains("handle") || !payload["handle"].is_number_integer() || payload["handle"].get<int64_t>() < 0)
        return;
    const std::string raw = cfg_->Get(infra::config::keys::WechatOpenTarget);
    auto choice = service::NormalizeWechatOpenTarget(raw);
    if (!choice.warning.empty()) log_->Warn("微信联动：" + choice.warning + "，按收银台处理", {{"raw", raw}});
    OpenWindowForWechatContact(choice.target, payload["title"].get<std::string>(), payload["handle"].get<uint64_t>());
}

void WechatAutoPos::OpenWindowForWechatContact(std::string_view target, std::string_view title, uint64_t) const {
    const std::string contact = base::TrimSpace(title);
    if (contact.empty()) return;
    auto nickname = mapper_->Map(contact);
    if (!nickname) {
        log_->Info("微信联动：联系人显示名推不出会员昵称，跳过", {{"contact", contact}});
        return;
    }
    if (!guard_->RequireLogin()) {
        log_->Log(infra::logger::Level::Debug, "微信联动：未登录，跳过", {{"contact", contact}});
        return;
    }
    auto found = members_->FindByNickname(*nickname);
    if (!found) {
        log_->Error("微信联动：按昵称查询会员失败",
                    {{"contact", contact}, {"nickname", *nickname}, {"error", found.error()}});
        return;
    }
    // Nicknames need not be unique: with no match or several, picking one could show the wrong
    // member. Past this point front() is valid.
    if (found->size() != 1) {
        log_->Info("微信联动：显示名未唯一命中会员，跳过",
                   {{"contact", contact}, {"nickname", *nickname}, {"matched", found->size()}});
        return;
    }
    const uint64_t memberID = found->front().ID;
    // This has to come before the choice below, where a target that is neither recharge nor detail
    // falls through to the till.
    if (target == model::WechatOpenTarget::kNone) {
        log_->Info("微信联动：已命中会员，按设置不打开窗口",
                   {{"contact", contact}, {"nickname", *nickname}, {"memberId", memberID}});
        return;
    }
    const auto& open = target == model::WechatOpenTarget::kRecharge       ? windows_.recharge
                       : target == model::WechatOpenTarget::kMemberDetail ? windows_.memberDetail
                                                                          : windows_.pos;
    // An unset window function becomes an ordinary error that gets logged; calling an empty
    // std::function would throw.
    Status opened = open ? open(memberID) : Fail(Error::New("窗口尚未就绪"));
    if (!opened) {
        log_->Error("微信联动：打开窗口失败", {{"contact", contact},
                                                {"nickname", *nickname},
                                                {"target", std::string(target)},
                                                {"memberId", memberID},
                                                {"error", opened.error()}});
        return;
    }
    log_->Info("微信联动：已打开窗口并预选会员",
               {{"contact", contact}, {"nickname", *nickname}, {"target", std::string(target)}, {"memberId", memberID}});
}

void BindWechatAutoPos(const std::shared_ptr<platform::shell::App>& app, std::shared_ptr<const WechatAutoPos> link,
                       service::WechatAutoPosApplier& runner, const infra::config::Config& cfg) {
    if (!app) return;
    // The handler holds the link by shared pointer, and the task takes its own copy of the event
    // data, because it may still run after ev is gone.
    app->On("wechat-chat-opened", [link](const platform::shell::Event& ev) {
        // A member lookup and a window opening do not belong on the shell's
        // dispatch, which may be the UI thread the window needs.
        infra::crashlog::Go(link->Log(), "wxchat-open", [link, data = ev.data] { link->OnChatOpened(data); });
    });
    // The monitor is set only after the listener is in place, so the first chat it reports finds a
    // handler.
    runner.Apply(cfg.Get(infra::config::keys::WechatAutoOpenPos));
}

}  // namespace tellam::controller
