/*
 * Answers the pages' member calls and opens the member windows. A data method checks the login,
 * then the request or the id, trims free text, and hands over to the member service; the first
 * failure ends the call. The window methods build a WindowRequest from a route and a title and
 * meet in Acquire, which passes it to the window opener if the application exists. BindMember
 * publishes the methods under fixed names, and a small opener class lets other areas reach the
 * detail window by the same path.
 */
#include "controller/member/member_controller.h"

#include <map>

#include "base/text.h"
#include "controller/binding.h"
#include "controller/picker_query.h"

namespace tellam::controller {

using base::TrimSpace;

std::string memberCreateRoute(const MemberCreatePrefill& p) {
    // The map sorts the names, whatever the order of the puts below: phone "138" and level 3 give
    // "/member-create?levelId=3&phone=138".
    std::map<std::string, std::string> params;
    auto put = [&params](const char* name, std::string_view value) {
        std::string v = TrimSpace(value);
        // A value of blanks only counts as not set: " 13800 " goes on the route as "13800", "\t"
        // not at all.
        if (!v.empty()) params[name] = std::move(v);
    };
    put("phone", p.Phone);
    put("nickname", p.Nickname);
    if (p.Gender) put("gender", p.Gender->str());
    put("birthday", p.Birthday);
    if (p.LevelID != 0) params["levelId"] = std::to_string(p.LevelID);
    put("remark", p.Remark);
    put("prefill", p.Prefill);
    if (params.empty()) return "/member-create";
    // The values are escaped here, so a remark "a&b=c" stays one value, "a%26b%3Dc", and cannot
    // add a parameter.
    return "/member-create?" + EncodeQuery(params);
}

namespace {

constexpr WindowSize kFormWindowSize{520, 520, 480, 480};
constexpr WindowSize kMemberWindowSize{900, 700, 720, 640};

// "会员详情 · 张三", or the bare title for a member without a nickname.
std::string TitleFor(std::string_view title, const model::Member& m) {
    if (m.Nickname.empty()) return std::string(title);
    return std::string(title) + " · " + m.Nickname;
}

// The name is the same for every prefill, while the member windows below carry the member's id in
// theirs.
WindowRequest CreateWindow(const MemberCreatePrefill& prefill, ReopenForm reopen) {
    WindowRequest r = PopupRequest("member-create", memberCreateRoute(prefill), "新增会员", kFormWindowSize,
                                   "member-create");
    // Asked for again while open, the window keeps its route; told so, it
    // clears its form.
    if (reopen == ReopenForm::Clear) r.ReuseEvent = "member-create-reopen";
    return r;
}

// The id goes into the name and the route, so member 7 is asked for as "member-detail-7" at
// "/member-detail/7" and another member under another name. The last argument stays the same for
// all members.
WindowRequest DetailWindow(const model::Member& m) {
    const std::string id = std::to_string(m.ID);
    return PopupRequest("member-detail-" + id, "/member-detail/" + id, TitleFor("会员详情", m), kMemberWindowSize,
                        "member-detail");
}

WindowRequest CardsWindow(const model::Member& m) {
    const std::string id = std::to_string(m.ID);
    return PopupRequest("member-cards-" + id, "/member-cards/" + id, TitleFor("会员卡包", m), kMemberWindowSize,
                        "member-cards");
}

WindowRequest EditWindow(const model::Member& m) {
    const std::string id = std::to_string(m.ID);
    return PopupRequest("member-edit-" + id, "/member-edit/" + id, TitleFor("编辑会员", m), kFormWindowSize,
                        "member-edit");
}

}  // namespace

// Checks nothing. A null `windows` is answered later with ErrAppNotReady, but `members`, `guard`
// and `validator` are used without a test and must be set.
MemberController::MemberController(std::shared_ptr<service::MemberService> members, std::shared_ptr<const Guard> guard,
                                   std::shared_ptr<const infra::validator::Validator> validator,
                                   std::shared_ptr<WindowOpener> windows, MemberRecordCounters counters,
                                   MemberFiles files)
    : members_(std::move(members)),
      guard_(std::move(guard)),
      validator_(std::move(validator)),
      windows_(std::move(windows)),
      counters_(std::move(counters)),
      files_(std::move(files)) {}

Result<MemberListResponse> MemberController::List(MemberListRequest req) const {
    TL_TRY(guard_->RequireLogin());
    // The defaults go in before the rules run, so an empty request means page 1 with 10 rows. Only
    // 0 is replaced: page -1 or size 101 reaches the rules and is refused.
    if (req.Page == 0) req.Page = 1;
    if (req.PageSize == 0) req.PageSize = 10;
    TL_CHECK(validator_->Validate(req));
    req.Keyword = TrimSpace(req.Keyword);
    return members_->List(req);
}

Result<MemberInfoResponse> MemberController::Get(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    // An id left out arrives as 0 and gets its own error here, not the service's "not found".
    if (id == 0) return Fail(ErrMemberIDRequired);
    return members_->Info(id);
}

Result<MemberRecordCountsResponse> MemberController::RecordCounts(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    if (id == 0) return Fail(ErrMemberIDRequired);
    // The controller only keeps the counters; the service asks them, so their order and the stop
    // at a failure are decided there.
    return members_->RecordCounts(id, counters_);
}

Result<MemberInfoResponse> MemberController::Create(MemberCreateRequest req) const {
    auto session = TL_TRY(guard_->RequireLogin());
    // The rules see what was typed: a 50-character name with a trailing
    // blank is too long, as the form's counter said.
    TL_CHECK(validator_->Validate(req));
    req.Nickname = TrimSpace(req.Nickname);
    req.WechatID = TrimSpace(req.WechatID);
    req.Remark = TrimSpace(req.Remark);
    // The session's account goes along and is stored as the one who created the member.
    return MemberInfoResponse::Of(TL_TRY(members_->Create(req, session.AdminID)));
}

Status MemberController::UpdateProfile(MemberUpdateProfileRequest req) const {
    TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    // Only the free text is trimmed; phone and birthday go on as typed.
    req.Nickname = TrimSpace(req.Nickname);
    req.WechatID = TrimSpace(req.WechatID);
    return members_->UpdateProfile(req);
}

Status MemberController::UpdateRemark(const MemberUpdateRemarkRequest& req) const {
    TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    // The request is const, so the trimmed remark travels as a value of its own. A remark of
    // blanks only reaches the service as an empty one.
    return members_->UpdateRemark(req.ID, TrimSpace(req.Remark));
}

Status MemberController::UpdateLevel(const MemberUpdateLevelRequest& req) const {
    TL_TRY(guard_->RequireLogin());
    TL_CHECK(validator_->Validate(req));
    return members_->UpdateLevel(req.ID, req.LevelID);
}

Status MemberController::Delete(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    if (id == 0) return Fail(ErrMemberIDRequired);
    // Whether the member may go is the service's decision; it refuses one with a balance, and that
    // error is returned unchanged.
    return members_->Delete(id);
}

// The last step of every window method. Ok means the request was handed over, not that a window is
// showing.
Status MemberController::Acquire(WindowRequest request, Present present) const {
    if (!windows_ || !windows_->AppExists()) return Fail(ErrAppNotReady);
    request.Present = present == Present::Yes;
    // A window the pool could not make is logged by the pool; the operator
    // may simply ask again.
    windows_->Acquire(request);
    return Ok();
}

Status MemberController::openCreateWindow(Present present, const MemberCreatePrefill& prefill,
                                          ReopenForm reopen) const {
    TL_TRY(guard_->RequireLogin());
    return Acquire(CreateWindow(prefill, reopen), present);
}

// The path shared by the detail, edit and cards windows; `make` is one of the builders above, so
// they differ only in that argument. The member is read before Acquire because the title needs the
// nickname, so an unknown id gives the service's error even when the application is not ready.
Status MemberController::openMemberWindow(uint64_t id, Present present, MemberWindow make) const {
    TL_TRY(guard_->RequireLogin());
    if (id == 0) return Fail(ErrMemberIDRequired);
    auto member = TL_TRY(members_->GetByID(id));
    return Acquire(make(member), present);
}

Status MemberController::openDetailWindow(uint64_t id, Present present) const {
    return openMemberWindow(id, present, DetailWindow);
}

Status MemberController::openEditWindow(uint64_t id, Present present) const {
    return openMemberWindow(id, present, EditWindow);
}

Status MemberController::OpenCreateWindow(std::string prefill) const {
    MemberCreatePrefill p;
    p.Prefill = std::move(prefill);
    // `reopen` is left at its default, Clear, so a create window already open is told to start
    // over.
    return openCreateWindow(Present::No, p);
}

// The bound methods pass Present::No; callers inside the program use the lower-case openers and
// choose for themselves.
Status MemberController::OpenDetailWindow(uint64_t id) const { return openDetailWindow(id, Present::No); }

Status MemberController::OpenEditWindow(uint64_t id) const { return openEditWindow(id, Present::No); }

Status MemberController::OpenCardsWindow(uint64_t id) const { return openMemberWindow(id, Present::No, CardsWindow); }

std::shared_ptr<MemberController> NewMemberController(std::shared_ptr<service::MemberService> members,
                                                      std::shared_ptr<const Guard> guard,
                                                      std::shared_ptr<const infra::validator::Validator> validator,
                                                      std::shared_ptr<WindowOpener> windows,
                                                      MemberRecordCounters counters, MemberFiles files) {
    return std::make_shared<MemberController>(std::move(members), std::move(guard), std::move(validator),
                                              std::move(windows), std::move(counters), std::move(files));
}

namespace {

// Holds a function rather than a controller, so the controller is fetched at each call and need
// not exist when the opener is made.
class MemberDetailOpener final : public MemberOpener {
public:
    explicit MemberDetailOpener(std::function<Result<std::shared_ptr<MemberController>>()> controller)
        : controller_(std::move(controller)) {}

    Status OpenDetailWindow(uint64_t memberID) override {
        // A failure to get the controller becomes the answer. On success `c` shares ownership,
        // which keeps the controller alive until the call returns.
        auto c = TL_TRY(controller_());
        return c->openDetailWindow(memberID, Present::Yes);
    }

private:
    std::function<Result<std::shared_ptr<MemberController>>()> controller_;
};

}  // namespace

std::shared_ptr<MemberOpener> NewMemberDetailOpener(
    std::function<Result<std::shared_ptr<MemberController>>()> controller) {
    return std::make_shared<MemberDetailOpener>(std::move(controller));
}

// The strings are the names callers use, so renaming a C++ method must not change them. The
// openers that take a Present are not bound.
platform::shell::BoundService BindMember(std::shared_ptr<MemberController> c) {
    platform::shell::BoundService svc("Member");
    BindMethod(svc, "List", c, &MemberController::List);
    BindMethod(svc, "Get", c, &MemberController::Get);
    BindMethod(svc, "RecordCounts", c, &MemberController::RecordCounts);
    BindMethod(svc, "Create", c, &MemberController::Create);
    BindMethod(svc, "UpdateProfile", c, &MemberController::UpdateProfile);
    BindMethod(svc, "UpdateRemark", c, &MemberController::UpdateRemark);
    BindMethod(svc, "UpdateLevel", c, &MemberController::UpdateLevel);
    BindMethod(svc, "Delete", c, &MemberController::Delete);
    BindMethod(svc, "OpenCreateWindow", c, &MemberController::OpenCreateWindow);
    BindMethod(svc, "OpenDetailWindow", c, &MemberController::OpenDetailWindow);
    BindMethod(svc, "OpenEditWindow", c, &MemberController::OpenEditWindow);
    BindMethod(svc, "OpenCardsWindow", c, &MemberController::OpenCardsWindow);
    BindMethod(svc, "ExportExcel", c, &MemberController::ExportExcel);
    BindMethod(svc, "DownloadImportTemplate", c, &MemberController::DownloadImportTemplate);
    BindMethod(svc, "ImportMembers", c, &MemberController::ImportMembers);
    return svc;
}

}  // namespace tellam::controller
