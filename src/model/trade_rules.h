#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/trade.h"

// The arithmetic that commissions rest on. The checkout, the reversal writer,
// the commission settings and the statistics all go through these, so that a
// reversal written today and one recomputed after a later edit of the
// source's commission come out the same. None of them reads the database or
// fails: a figure beyond the 64-bit range (no real trade gets there) is held
// at the nearest end of the range instead of wrapping.
namespace tellam::model {

// The money the trade counts as performance: for a consume its outside,
// balance and gift parts together; for a refund or cancel of a count-card bill
// the card value; the cash of a recharge, its cancel and a card opening; the
// card value of a card use. 0 for a withdrawal and for any unknown type.
int64_t ActualAmount(const Trade& t);

// A refund, bill cancel or recharge cancel.
bool IsReversal(const Trade& t);

// The types that carry attribution and a commission of their own.
bool SupportsCommission(const Trade& t);

// `amount` × `bp` / 10000, a half rounded away from zero; the sign is the
// product of the two signs.
int64_t ScaleByBp(int64_t amount, int64_t bp);

// `total` spread over the employees by their shares, in the order given: each
// gets |total| × share / 10000 (fraction dropped), and what is left goes to
// the largest share, among equal ones to the smallest employee id, wherever
// it stands. A negative total gives the negated split of its magnitude, so
// the remainder lands on the same employee either way. Lists of different
// lengths, or none, give no amounts.
std::vector<int64_t> SplitCommission(int64_t total, std::span<const uint64_t> employeeIDs,
                                     std::span<const int64_t> sharesBp);

// How much of `source` the `reversal` undoes, in bp from 0 to 10000: all of
// it for a cancel; for a refund its actual amount over the source's (fraction
// dropped, at most 10000; 0 when either is 0); 0 for anything else or when
// either trade is missing.
int64_t ReversalRatioBp(const Trade* source, const Trade* reversal);

}  // namespace tellam::model
