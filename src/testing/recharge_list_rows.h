#pragma once

// Header only: it reaches up to the data model, which the testing library
// itself does not link; the repository, service and controller tests do.
//
// Recharges and packs written straight into their tables, for the tests that
// read recharges without going through a recharge transaction.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "base/clock.h"
#include "model/dates.h"
#include "model/recharge.h"
#include "model/record_store.h"
#include "platform/sql/db.h"

namespace tellam::testing {

// A recharge to insert, said with only what differs from a plain one: a
// normal cash recharge of 100.00 by account 1 on 2026-03-01 10:00.
struct RechargeSpec {
    uint64_t member = 0;
    std::string status = "normal";
    model::TimePoint at = model::LocalMidnight(2026, 3, 1) + std::chrono::hours(10);
    int64_t amount = 10000;
    int64_t gift = 0;
    int64_t preBalance = 0;
    uint64_t pack = 0;
    std::string channel = "cash";
    uint64_t admin = 1;
    uint64_t cancelAdmin = 0;
    std::string remark;

    RechargeSpec& Member(uint64_t v) { return member = v, *this; }
    RechargeSpec& Status(std::string v) { return status = std::move(v), *this; }
    RechargeSpec& At(model::TimePoint v) { return at = v, *this; }
    RechargeSpec& Amounts(int64_t recharge, int64_t giftAmt) { return amount = recharge, gift = giftAmt, *this; }
    RechargeSpec& Pre(int64_t v) { return preBalance = v, *this; }
    RechargeSpec& Pack(uint64_t v) { return pack = v, *this; }
    RechargeSpec& Channel(std::string v) { return channel = std::move(v), *this; }
    RechargeSpec& By(uint64_t v) { return admin = v, *this; }
    RechargeSpec& CancelledBy(uint64_t v) { return cancelAdmin = v, *this; }
    RechargeSpec& Remark(std::string v) { return remark = std::move(v), *this; }
};

// The recharge as `s` describes it; its id (0, failing the test, when the
// insert failed). An empty channel is written as such, as old rows hold it.
inline uint64_t InsertRecharge(platform::sql::Executor& db, const RechargeSpec& s) {
    model::Recharge r;
    r.Status = model::RechargeStatus(s.status);
    r.MemberID = s.member;
    r.PackID = s.pack;
    r.RechargeAmt = s.amount;
    r.GiftAmt = s.gift;
    r.PayChannel = model::PayChannel(s.channel);
    r.PreBalance = s.preBalance;
    r.PostBalance = s.preBalance + s.amount + s.gift;
    r.Remark = s.remark;
    r.AdminID = s.admin;
    r.CancelAdminID = s.cancelAdmin;
    r.CreatedAt = s.at;
    if (auto st = model::Insert(db, r, s.at); !st) {
        ADD_FAILURE() << "insert recharge: " << st.error().Text();
        return 0;
    }
    if (s.channel.empty()) {
        auto blank = db.Exec("UPDATE `recharges` SET `pay_channel` = '' WHERE `id` = ?", {r.ID});
        EXPECT_TRUE(blank) << "blank channel";
    }
    return r.ID;
}

}  // namespace tellam::testing
