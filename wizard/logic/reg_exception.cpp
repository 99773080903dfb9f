#include "logic/reg_exception.h"

namespace wzd {
namespace {

constexpr int kAddressLettersText = 134;

std::string messageText(const StringTable &strings, int id) {
    return strings.text(id == CRegException::kAddressWithoutLetters ? kAddressLettersText : id);
}

}  // namespace

CRegException::CRegException(const StringTable &strings, int id, int focus)
    : id_(id), focus_(focus), text_(messageText(strings, id)) {}

CRegException::CRegException(const StringTable &strings, int first, int second, int focus)
    : id_(first), focus_(focus), text_(strings.text(first) + strings.text(second)) {}

CRegException::CRegException(const StringTable &strings, int first, int second, int third, int focus)
    : id_(first), focus_(focus), text_(strings.text(first) + strings.text(second) + strings.text(third)) {}

CRegException::CRegException(const StringTable &strings, std::string text, int id, int focus)
    : id_(id), focus_(focus), text_(std::move(text) + strings.text(id)) {}

CRegException::CRegException(const StringTable &strings, int id, std::string text, int focus)
    : id_(id), focus_(focus), text_(strings.text(id) + text) {}

}  // namespace wzd
