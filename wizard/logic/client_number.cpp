#include "logic/client_number.h"

#include <cctype>
#include <cstdio>

namespace wzd {
namespace {

constexpr std::size_t kKeptDigitsFrom = 17;

std::string hexOf(unsigned char byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(byte));
    return text;
}

unsigned char byteAt(std::string_view text, std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

}  // namespace

std::string GenerateClientNumber(std::string_view lastName, std::string_view firstName,
                                 std::string_view guidDigits) {
    std::string number(guidDigits.substr(std::min(kKeptDigitsFrom, guidDigits.size())));
    if (lastName.size() >= 2) {
        number = number.substr(std::min<std::size_t>(4, number.size())) + hexOf(byteAt(lastName, 0)) +
                 hexOf(byteAt(lastName, 1));
    } else {
        number = number.substr(std::min<std::size_t>(2, number.size())) + hexOf(byteAt(lastName, 0));
        if (!firstName.empty())
            number = number.substr(std::min<std::size_t>(2, number.size())) + hexOf(byteAt(firstName, 0));
    }
    for (char &c : number) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return number;
}

std::string clientNumberFor(bool regressionTest, std::string_view lastName, std::string_view firstName,
                            std::string_view guidDigits) {
    return regressionTest ? kRegressionClientNumber : GenerateClientNumber(lastName, firstName, guidDigits);
}

}  // namespace wzd
