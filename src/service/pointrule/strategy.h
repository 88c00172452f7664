#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Point rules: small strategies, each answering one point event, collected
// into a Registry at start-up. The recharge transactions ask the registry
// what a recharge earns and write the awards into the points ledger.
namespace tellam::service::pointrule {

// A point event; the one there is so far is a recharge.
using Event = std::string;
inline constexpr std::string_view kEventRecharge = "recharge";

// What a rule sees of the event.
struct Context {
    uint64_t MemberID = 0;
    uint64_t MemberLevelID = 0;
    uint64_t RechargeID = 0;  // 0 while the recharge is not yet written
    int64_t RechargeAmt = 0;  // fen
    int64_t GiftAmt = 0;      // fen
    std::chrono::system_clock::time_point OccurredAt{};
};

// The points one rule gives for one event.
struct Award {
    pointrule::Event Event;
    std::string Rule;
    int64_t Points = 0;
    int64_t BaseAmount = 0;  // fen the rule computed from

    bool operator==(const Award&) const = default;
};

// One rule. A strategy keeps no state between calls: the registry shares one
// instance among every caller and thread.
class Strategy {
public:
    virtual ~Strategy() = default;
    // The award for this context, or nullopt when the rule gives nothing.
    virtual std::optional<Award> Calculate(const Context& ctx) const = 0;
    virtual pointrule::Event Event() const = 0;
    virtual std::string Rule() const = 0;
};

}  // namespace tellam::service::pointrule
