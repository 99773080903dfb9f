// The wizard's one error object: every failure the customer must see is
// raised as a CRegException and shown by ReportRegException (report.h).
// It carries a message id (a string number, or one of the special ids the
// report knows), the control to focus afterwards, and the text to show.
#ifndef WZD_LOGIC_REG_EXCEPTION_H
#define WZD_LOGIC_REG_EXCEPTION_H

#include <string>

#include "logic/string_table.h"

namespace wzd {

class CRegException {
public:
    // Message ids with a meaning of their own.
    static constexpr int kConnectionError = 127;  // text shown in the connection-error dialog
    static constexpr int kExitConfirmation = 1049;
    static constexpr int kAddressWithoutLetters = 2200;  // shows string 134

    // Text: string `id` (string 134 for id 2200).
    CRegException(const StringTable &strings, int id, int focus = 0);
    // Text: string `first`, then string `second`; the id is `first`.
    CRegException(const StringTable &strings, int first, int second, int focus);
    // Text: strings `first`, `second`, `third`; the id is `first`.
    CRegException(const StringTable &strings, int first, int second, int third, int focus);
    // Text: `text`, then string `id` (the usual form for connection failures,
    // with id 127 whose string is a single blank).
    CRegException(const StringTable &strings, std::string text, int id, int focus = 0);
    // Text: string `id`, then `text`.
    CRegException(const StringTable &strings, int id, std::string text, int focus = 0);

    int id() const { return id_; }
    int focus() const { return focus_; }
    const std::string &text() const { return text_; }

private:
    int id_;
    int focus_;
    std::string text_;
};

}  // namespace wzd

#endif  // WZD_LOGIC_REG_EXCEPTION_H
