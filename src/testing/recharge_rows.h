#pragma once

// Header only: it reaches up to the repository and service layers, which the
// testing library itself does not link.
//
// Recharge transactions and services as the tests of recharges, their
// cancel and the random walk of the till build them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/clock.h"
#include "infra/config/config.h"
#include "model/recharge_pack.h"
#include "model/record_store.h"
#include "model/trade_commission.h"
#include "platform/sql/db.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/gift/gift_grant_repository.h"
#include "repository/member/member_repository.h"
#include "repository/recharge/recharge_pack_repository.h"
#include "repository/recharge/recharge_repository.h"
#include "repository/staff/employee_repository.h"
#include "service/gift/gift_grant_service.h"
#include "service/pointrule/recharge_at_par_strategy.h"
#include "service/pointrule/registry.h"
#include "service/recharge/recharge_service.h"

namespace tellam::testing {

// A cash recharge of the member by account 1, with nothing beside the value.
inline repository::RechargeCreateTx RechargeTx(uint64_t memberID, int64_t amount, int64_t gift) {
    repository::RechargeCreateTx in;
    in.MemberID = memberID;
    in.RechargeAmt = amount;
    in.GiftAmt = gift;
    in.PayChannel = model::PayChannel(model::PayChannel::kCash);
    in.AdminID = 1;
    return in;
}

// A planned fixed commission of `amount` fen on a performance of `performance`.
inline model::TradeCommission FixedCommission(int64_t performance, int64_t amount) {
    model::TradeCommission c;
    c.CommissionMode = model::CommissionMode(model::CommissionMode::kFixed);
    c.PerformanceMode = model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
    c.PerformanceAmount = performance;
    c.CommissionAmount = amount;
    return c;
}

// A live pack of those amounts; its id.
inline uint64_t InsertPack(platform::sql::Executor& db, std::string name, int64_t amount, int64_t gift,
                           bool enabled = true) {
    model::RechargePack p;
    p.Name = std::move(name);
    p.RechargeAmt = amount;
    p.GiftAmt = gift;
    p.Enabled = enabled;
    if (auto st = model::Insert(db, p, base::SystemClock().Now()); !st) {
        ADD_FAILURE() << "insert pack: " << st.error().Text();
        return 0;
    }
    return p.ID;
}

// The recharge service over real repositories of `db` with the point rules
// of `registry`, by default the program's one rule; `clock` and `config`
// must outlive it.
inline std::shared_ptr<service::RechargeService> NewRechargeStack(
    std::shared_ptr<platform::sql::DB> db, const base::Clock& clock, std::shared_ptr<infra::config::Config> config,
    std::shared_ptr<const service::pointrule::Registry> registry = nullptr) {
    if (!registry) {
        auto built = service::pointrule::NewRegistry({service::pointrule::NewRechargeAtParStrategy()});
        EXPECT_TRUE(built) << "point rules";
        if (built) registry = *built;
    }
    service::RechargeService::Deps d;
    d.recharges = repository::NewRechargeRepository(db, clock);
    d.members = repository::NewMemberRepository(db, clock);
    d.packs = repository::NewRechargePackRepository(db, clock);
    d.employees = repository::NewEmployeeRepository(db, base::SystemClock());
    d.points = std::move(registry);
    d.gifts = service::NewGiftGrantService(repository::NewGiftGrantRepository(db, clock),
                                           repository::NewConsumeItemRepository(db, clock), config, clock);
    d.config = std::move(config);
    return service::NewRechargeService(std::move(d), clock);
}

}  // namespace tellam::testing
