#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "model/enums.h"
#include "model/gift_grant.h"
#include "model/pay_channel_error.h"
#include "model/recharge.h"
#include "repository/member/member_repository.h"
#include "repository/recharge/recharge_pack_repository.h"
#include "repository/recharge/recharge_repository.h"
#include "repository/record_errors.h"
#include "repository/staff/employee_repository.h"
#include "service/gift/gift_grant_service.h"
#include "service/pointrule/registry.h"
#include "service/recharge/recharge_records.h"
#include "service/staff/commission_plan.h"

namespace tellam::service {

// Fixed failures of a recharge; the phone API tells them apart by identity.
inline const Error ErrRechargePackNotFound = Error::New("充值套餐不存在");
inline const Error ErrRechargePackDisabled = Error::New("所选充值套餐已停用");
inline const Error ErrRechargeAmountRequired = Error::New("自定义充值须填写充值金额");
// A custom recharge's amounts are bounded, so a balance never overflows.
inline const Error ErrRechargeAmountTooLarge = Error::New("充值金额必须小于或等于10,000,000");
inline const Error ErrRechargeGiftNegative = Error::New("赠送金额最小只能为0");
inline const Error ErrRechargeGiftTooLarge = Error::New("赠送金额必须小于或等于10,000,000");
inline constexpr int64_t kRechargeAmountMax = 10'000'000;

inline const Error ErrRechargeNotFound = Error::New("充值记录不存在");
inline const Error ErrRechargeAlreadyCanceled = Error::New("该笔充值已撤销");
inline const Error ErrRechargeCancelWindowPassed = Error::New("已超出可撤销时限，无法撤销该笔充值");

// The page's answer, and what the receipt of the recharge is printed from.
struct RechargeCreateResult {
    RechargeCreateResponse Answer;
    model::Recharge Record;  // as written, without relations
    std::string MemberNickname;
    std::string MemberPhone;
    std::vector<model::GiftGrant> GiftItems;  // empty when the request had no gift lines
};

using RechargeListQuery = repository::RechargeQuery;

// Recharges: creation, cancel within the after-sale window, the list.
class RechargeService {
public:
    struct Deps {
        std::shared_ptr<repository::RechargeRepository> recharges;
        std::shared_ptr<repository::MemberRepository> members;
        std::shared_ptr<repository::RechargePackRepository> packs;
        std::shared_ptr<repository::EmployeeRepository> employees;
        std::shared_ptr<const pointrule::Registry> points;
        std::shared_ptr<GiftGrantService> gifts;
        std::shared_ptr<infra::config::Config> config;
        std::shared_ptr<infra::logger::Logger> log;  // null: nothing is logged
    };
    // `clock` decides "now" for the point rules and the cancel window and
    // must outlive the service.
    RechargeService(Deps deps, const base::Clock& clock);

    // Booked in the name of `operatorID`.
    [[nodiscard]] Result<RechargeCreateResult> Create(const RechargeCreateRequest& req, uint64_t operatorID) const;
    // ErrRechargeNotFound when there is none.
    [[nodiscard]] Result<model::Recharge> GetByID(uint64_t id) const;
    // The recharge as the pages read it, without its grants.
    [[nodiscard]] Result<RechargeResponse> Get(uint64_t id) const;
    // With its gift grants: an empty list while gifts are switched off, null
    // (logged) when they cannot be read.
    [[nodiscard]] Result<RechargeResponse> Detail(uint64_t id) const;
    [[nodiscard]] Status Cancel(const RechargeCancelRequest& req, uint64_t operatorID) const;

    [[nodiscard]] Result<RechargeListResponse> List(const RechargeListQuery& q) const;
    // The recharge's grants; none (no list) when the gift switch is off,
    // an empty list for id 0.
    [[nodiscard]] Result<std::optional<std::vector<model::GiftGrant>>> GiftItems(uint64_t rechargeID) const;

private:
    Deps d_;
    const base::Clock& clock_;
};

std::shared_ptr<RechargeService> NewRechargeService(RechargeService::Deps deps, const base::Clock& clock);

}  // namespace tellam::service
