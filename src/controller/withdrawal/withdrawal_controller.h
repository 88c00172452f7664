#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "controller/guard.h"
#include "controller/window/window_opener.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/withdrawal/withdrawal_records.h"
#include "service/withdrawal/withdrawal_service.h"

namespace tellam::controller {

inline const Error ErrWithdrawalIDRequired = Error::New("提现记录ID不能为空");

// The rule the declarative checks cannot say: something must move, and a
// pay-out that leaves the balance alone must say why (in the trimmed
// remark). One field error, or nothing.
[[nodiscard]] Status validateWithdrawalAmounts(const service::WithdrawalCreateRequest& req);

// The bound service "Withdrawal": any logged-in operator makes, lists and
// reads withdrawals, as the logged-in account. Creating one emits no event:
// the window tells the other windows itself once it has its answer.
class WithdrawalController {
public:
    WithdrawalController(std::shared_ptr<service::WithdrawalService> withdrawals, std::shared_ptr<const Guard> guard,
                         std::shared_ptr<WindowOpener> windows,
                         std::shared_ptr<const infra::validator::Validator> validator);

    [[nodiscard]] Status Create(service::WithdrawalCreateRequest req) const;
    [[nodiscard]] Result<service::WithdrawalListResponse> List(service::WithdrawalListQuery req) const;
    [[nodiscard]] Result<service::WithdrawalResponse> Get(uint64_t id) const;
    // The pages' opener: never brought to the front.
    [[nodiscard]] Status OpenWithdrawalWindow(uint64_t memberID) const;
    // Only for a withdrawal that exists.
    [[nodiscard]] Status OpenDetailWindow(uint64_t id) const;

    // Also for the member row menu and the AI connector. A window already
    // open is reused and switched to the member; the pool's outcome is not
    // the caller's concern.
    [[nodiscard]] Status ShowWithdrawalWindow(uint64_t memberID, Present present) const;

private:
    std::shared_ptr<service::WithdrawalService> withdrawals_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<WindowOpener> windows_;
    std::shared_ptr<const infra::validator::Validator> validator_;
};

std::shared_ptr<WithdrawalController> NewWithdrawal(std::shared_ptr<service::WithdrawalService> withdrawals,
                                                    std::shared_ptr<const Guard> guard,
                                                    std::shared_ptr<WindowOpener> windows,
                                                    std::shared_ptr<const infra::validator::Validator> validator);

platform::shell::BoundService BindWithdrawal(std::shared_ptr<WithdrawalController> c);

}  // namespace tellam::controller
