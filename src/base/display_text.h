#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// How amounts and times read on receipts and in the messages sent to
// customers: one formatting for both, so a receipt and its message agree.
namespace tellam::base {

// Fen as yuan with exactly two decimals, minus sign in front of a negative
// amount, no grouping: 12345 → "123.45", -5 → "-0.05". Integer arithmetic
// only.
std::string FormatYuan(int64_t fen);

// Local time as "YYYY-MM-DD HH:MM" and "YYYY-MM-DD HH:MM:SS" (24-hour clock).
std::string FormatLocalMinute(std::chrono::system_clock::time_point t);
std::string FormatLocalSecond(std::chrono::system_clock::time_point t);

}  // namespace tellam::base
