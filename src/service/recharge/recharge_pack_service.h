#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "infra/validator/schema.h"
#include "model/recharge_pack.h"
#include "repository/recharge/recharge_pack_repository.h"
#include "service/pinyin_backfill.h"
#include "service/recharge/recharge_records.h"
#include "service/recharge/recharge_service.h"
#include "service/timed/reorder_check.h"

namespace tellam::service {

// "充值套餐不存在" is ErrRechargePackNotFound of the recharge service: a
// recharge and the pack screens answer a missing pack with one value.
inline const Error ErrRechargePackNameTaken = Error::New("已存在同名充值套餐");
inline const Error ErrRechargePackIDRequired = Error::New("充值套餐ID不能为空");
inline const Error ErrRechargePackIDRepeated = Error::New("充值套餐ID重复");

using RechargePackListQuery = repository::RechargePackQuery;

// What an operator gives for a new pack, and the edited columns of one;
// amounts in fen.
struct RechargePackInput {
    std::string Name;
    int64_t RechargeAmt = 0;
    int64_t GiftAmt = 0;
    int64_t Sort = 0;
    std::string Remark;

    static constexpr auto Schema() {
        using R = RechargePackInput;
        namespace v = infra::validator;
        return v::Record<R>(
            "RechargePackCreateRequest", v::Field("Name", &R::Name, "name", "required,max=100", "名称"),
            v::Field("RechargeAmt", &R::RechargeAmt, "rechargeAmt", "required,min=1,max=10000000", "充值金额"),
            v::Field("GiftAmt", &R::GiftAmt, "giftAmt", "omitempty,min=0,max=10000000", "赠送金额"),
            v::Field("Sort", &R::Sort, "sort", "omitempty,min=0", "排序号"),
            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

// The rules of the recharge packs: names unique among live packs, pinyin
// keys kept with every name, and reorders checked before anything moves.
class RechargePackService {
public:
    explicit RechargePackService(std::shared_ptr<repository::RechargePackRepository> packs)
        : packs_(std::move(packs)) {}

    [[nodiscard]] Result<RechargePackListResponse> List(const RechargePackListQuery& q) const;
    [[nodiscard]] Result<model::RechargePack> GetByID(uint64_t id) const;
    [[nodiscard]] Status Create(const RechargePackInput& in) const;
    // Writes every edited column; the switch stays as it was.
    [[nodiscard]] Status Update(uint64_t id, const RechargePackInput& in) const;
    // Each pack named gets its place in `ids` as its sort; the others keep theirs.
    [[nodiscard]] Status Reorder(const std::vector<uint64_t>& ids) const;
    [[nodiscard]] Status SetEnabled(uint64_t id, bool enabled) const;
    // The name is free again afterwards; recharges keep the pack's id.
    [[nodiscard]] Status Delete(uint64_t id) const;
    // Fills the pinyin keys of packs stored without them, by id. A failed
    // write stops the run; the count says how many were written before it.
    [[nodiscard]] PinyinBackfill BackfillPinyin() const;

private:
    [[nodiscard]] Status RequireFreeName(const std::string& name) const;

    std::shared_ptr<repository::RechargePackRepository> packs_;
};

std::shared_ptr<RechargePackService> NewRechargePackService(
    std::shared_ptr<repository::RechargePackRepository> packs);

}  // namespace tellam::service
