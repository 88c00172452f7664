/*
 * Serves the pages' withdrawal calls and opens the withdrawal windows. Each call requires a login
 * first, then checks or fills in its input, and only then reaches the withdrawal service or the
 * window opener; the first failure ends the call and is its answer. The controller holds nothing
 * but shared pointers to its collaborators, so no call depends on an earlier one.
 * ShowWithdrawalWindow is the one operation BindWithdrawal leaves out: the pages reach it through
 * OpenWithdrawalWindow, which fixes `present` to No.
 */
#include "controller/withdrawal/withdrawal_controller.h"

#include <string>

#include "base/text.h"
#include "base/validation_error.h"
#include "controller/binding.h"

namespace tellam::controller {

namespace {

constexpr WindowSize kWithdrawalWindowSize{520, 480, 480, 440};
constexpr WindowSize kDetailWindowSize{720, 640, 640, 560};

// The one withdrawal window, for `memberID` (0: none chosen yet). A window
// already open is switched to the member instead.
WindowRequest WithdrawalWindow(uint64_t memberID, bool present) {
    std::string route = "/withdrawal";
    if (memberID != 0) route += "?memberId=" + std::to_string(memberID);
    // The name holds no member ID, unlike the detail window's, so requests for different members
    // meet in one window.
    WindowRequest r = PopupRequest("withdrawal", std::move(route), "会员提现", kWithdrawalWindowSize, "withdrawal");
    r.SwitchEvent = "withdrawal-member-switch";
    r.SwitchID = memberID;
    r.Present = present;
    return r;
}

// One detail window per withdrawal, all sharing one remembered size.
WindowRequest WithdrawalDetailWindow(uint64_t withdrawalID) {
    const std::string id = std::to_string(withdrawalID);
    // Withdrawal 5 gets the name "withdrawal-detail-5" and the route "/withdrawal-detail/5". The
    // last argument leaves the ID out, which is what lets the size be shared.
    return PopupRequest("withdrawal-detail-" + id, "/withdrawal-detail/" + id, "提现详情 · #" + id, kDetailWindowSize,
                        "withdrawal-detail");
}

}  // namespace

Status validateWithdrawalAmounts(const service::WithdrawalCreateRequest& req) {
    // Tests for non-zero, not for positive: -1 would pass as a deduction, so the range checks must
    // run before this.
    if (req.DeductAmt != 0) return Ok();
    if (req.CashAmt == 0) return Fail(base::SingleFieldError("deductAmt", "扣除余额与现金返还不能同时为 0"));
    if (base::TrimSpace(req.Remark).empty()) {
        return Fail(base::SingleFieldError("remark", "扣除余额为 0 时备注为必填"));
    }
    return Ok();
}

WithdrawalController::WithdrawalController(std::shared_ptr<service::WithdrawalService> withdrawals,
                                           std::shared_ptr<const Guard> guard, std::shared_ptr<WindowOpener> windows,
                                           std::shared_ptr<const infra::validator::Validator> validator)
    : withdrawals_(std::move(withdrawals)),
      guard_(std::move(guard)),
      windows_(std::move(windows)),
      validator_(std::move(validator)) {}

Status WithdrawalController::Create(service::WithdrawalCreateRequest req) const {
    auto session = TL_TRY(guard_->RequireLogin());
    // Trimmed before the validator runs, so the length limit counts the remark as it is handed on,
    // without its padding.
    req.Remark = base::TrimSpace(req.Remark);
    TL_CHECK(validator_->Validate(req));
    TL_CHECK(validateWithdrawalAmounts(req));
    // The account comes from the session, not from the request.
    return withdrawals_->Create(req, session.AdminID);
}

Result<service::WithdrawalListResponse> WithdrawalController::List(service::WithdrawalListQuery req) const {
    TL_TRY(guard_->RequireLogin());
    // 0 stands for "not given". The defaults go in before the check, so the validator sees the
    // page and size the query will use.
    if (req.Page == 0) req.Page = 1;
    if (req.PageSize == 0) req.PageSize = 10;
    TL_CHECK(validator_->Validate(req));
    req.Keyword = base::TrimSpace(req.Keyword);
    return withdrawals_->List(req);
}

Result<service::WithdrawalResponse> WithdrawalController::Get(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    if (id == 0) return Fail(ErrWithdrawalIDRequired);
    return withdrawals_->Get(id);
}

Status WithdrawalController::OpenWithdrawalWindow(uint64_t memberID) const {
    return ShowWithdrawalWindow(memberID, Present::No);
}

Status WithdrawalController::ShowWithdrawalWindow(uint64_t memberID, Present present) const {
    TL_TRY(guard_->RequireLogin());
    // Comes after the login check, so a caller without a login gets that error even while the
    // application is not ready.
    if (!windows_ || !windows_->AppExists()) return Fail(ErrAppNotReady);
    // A window that could not be made has been logged by the pool; the
    // operator may simply ask again.
    windows_->Acquire(WithdrawalWindow(memberID, present == Present::Yes));
    return Ok();
}

Status WithdrawalController::OpenDetailWindow(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    if (id == 0) return Fail(ErrWithdrawalIDRequired);
    // Read only to prove that the withdrawal exists; the record is dropped. An unknown ID ends
    // here, before a window is asked for.
    TL_TRY(withdrawals_->Get(id));
    if (!windows_ || !windows_->AppExists()) return Fail(ErrAppNotReady);
    windows_->Acquire(WithdrawalDetailWindow(id));
    return Ok();
}

std::shared_ptr<WithdrawalController> NewWithdrawal(std::shared_ptr<service::WithdrawalService> withdrawals,
                                                    std::shared_ptr<const Guard> guard,
                                                    std::shared_ptr<WindowOpener> windows,
                                                    std::shared_ptr<const infra::validator::Validator> validator) {
    return std::make_shared<WithdrawalController>(std::move(withdrawals), std::move(guard), std::move(windows),
                                                  std::move(validator));
}

platform::shell::BoundService BindWithdrawal(std::shared_ptr<WithdrawalController> c) {
    platform::shell::BoundService s("Withdrawal");
    // The strings are the names the pages call, so they must stay when a C++ method is renamed.
    // `c` is not moved, as each later binding needs it too.
    BindMethod(s, "Create", c, &WithdrawalController::Create);
    BindMethod(s, "List", c, &WithdrawalController::List);
    BindMethod(s, "Get", c, &WithdrawalController::Get);
    BindMethod(s, "OpenWithdrawalWindow", c, &WithdrawalController::OpenWithdrawalWindow);
    BindMethod(s, "OpenDetailWindow", c, &WithdrawalController::OpenDetailWindow);
    return s;
}

}  // namespace tellam::controller
