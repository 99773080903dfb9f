// The client number ("q13") that identifies this customer's registrations:
// made once from a new GUID and the customer's name, then kept.
#ifndef WZD_LOGIC_CLIENT_NUMBER_H
#define WZD_LOGIC_CLIENT_NUMBER_H

#include <string>
#include <string_view>

namespace wzd {

// The fixed client number of regression-test runs.
inline constexpr char kRegressionClientNumber[] = "00629B380864C61";

// From the 32 hexadecimal digits of a GUID: the last 15 digits; then, for a
// last name of two or more bytes, the first 4 of them replaced by the
// hexadecimal values of the name's first two bytes; otherwise the first 2
// replaced by the value of the last name's first byte (0 when empty) and,
// with a first name, 2 more by the value of its first byte. Values are
// written without leading zeros; the result is upper case.
std::string GenerateClientNumber(std::string_view lastName, std::string_view firstName,
                                 std::string_view guidDigits);

// The client number of a run: the fixed regression number when
// `regressionTest` is set, else GenerateClientNumber over `guidDigits`.
std::string clientNumberFor(bool regressionTest, std::string_view lastName, std::string_view firstName,
                            std::string_view guidDigits);

}  // namespace wzd

#endif  // WZD_LOGIC_CLIENT_NUMBER_H
