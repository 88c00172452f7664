#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text tests behind the rules, kept apart from the templates so that
// each is written (and tested) once.
namespace tellam::infra::validator::checks {

// Length in Unicode code points; a byte that starts no valid UTF-8 sequence
// counts as one character, so broken text can never slip under a limit.
std::size_t CharCount(std::string_view text);

// Exactly 11 ASCII digits, the first being 1.
bool IsPhone(std::string_view text);

// A calendar date written YYYY-MM-DD: two-digit month and day, a day that
// exists in that month (leap years included).
bool IsDate(std::string_view text);

// At least one character, all of them ASCII letters or digits.
bool IsAlphanum(std::string_view text);

// A well-formed address: a dot-atom local part, "@", a domain of two or more
// labels (letters, digits, inner hyphens; non-ASCII letters allowed).
bool IsEmail(std::string_view text);

// Whether `value` is one of the space-separated `values`.
bool OneOfNumber(std::int64_t value, std::string_view values);
bool OneOfNumber(std::uint64_t value, std::string_view values);

// "10000000" → "10,000,000"; a sign and decimals are kept as written.
std::string GroupDigits(std::string_view number);

}  // namespace tellam::infra::validator::checks
