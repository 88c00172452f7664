#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "model/pay_channel_error.h"
#include "model/withdrawal.h"
#include "repository/member/member_repository.h"
#include "repository/record_errors.h"
#include "repository/withdrawal/withdrawal_repository.h"
#include "service/withdrawal/withdrawal_records.h"

namespace tellam::service {

// Fixed failures of a withdrawal, told apart by identity.
inline const Error ErrWithdrawalBalanceShort = Error::New("会员余额不足以完成提现");
inline const Error ErrWithdrawalNotFound = Error::New("提现记录不存在");

using WithdrawalListQuery = repository::WithdrawalQuery;

// Withdrawals: money taken out of a member's balance, paid back to the
// member, or both at once.
class WithdrawalService {
public:
    WithdrawalService(std::shared_ptr<repository::WithdrawalRepository> withdrawals,
                      std::shared_ptr<repository::MemberRepository> members)
        : withdrawals_(std::move(withdrawals)), members_(std::move(members)) {}

    // The query goes to the repository as it is: Page and PageSize at least 1.
    [[nodiscard]] Result<WithdrawalListResponse> List(const WithdrawalListQuery& q) const;
    // ErrWithdrawalNotFound when there is none.
    [[nodiscard]] Result<WithdrawalResponse> Get(uint64_t id) const;
    // The channel counts only for money paid out: with no cash it is "cash".
    // A balance below the deduction (or already negative) refuses it with
    // ErrWithdrawalBalanceShort.
    // Booked in the name of `operatorID`.
    [[nodiscard]] Status Create(const WithdrawalCreateRequest& req, uint64_t operatorID) const;

private:
    std::shared_ptr<repository::WithdrawalRepository> withdrawals_;
    std::shared_ptr<repository::MemberRepository> members_;
};

std::shared_ptr<WithdrawalService> NewWithdrawalService(std::shared_ptr<repository::WithdrawalRepository> withdrawals,
                                                        std::shared_ptr<repository::MemberRepository> members);

}  // namespace tellam::service
