/*
 * Builds, for each code page, a table sorted by the normalized form of each special character's
 * page code, mapping it back to its ASCII character. The tokenizer then asks asciiOf which special
 * character a normalized query character stands for. Tables are built lazily and live for the
 * whole program.
 */
#include "search/query/query_chars.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <span>

#include "text/code_page.h"
#include "text/page_routines.h"
#include "text/page_ascii.h"

namespace ndx {
namespace {

constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7E;

bool pageHasStartOption(int codepage) { return codepage == 3 || codepage == 13 || codepage == kUtf8CodePage; }

}  // namespace

// A page's table is built on its first use (once, whatever the threads).
const QueryChars &QueryChars::of(int codepage) {
    static std::array<std::unique_ptr<QueryChars>, kLastCodePage + 1> tables;
    static std::array<std::once_flag, kLastCodePage + 1> built;
    const auto page = static_cast<std::size_t>(codepage);
    // call_once makes concurrent first callers of a page wait for one construction; the page must
    // already be checked, because it indexes both arrays directly.
    std::call_once(built[page], [&] { tables[page].reset(new QueryChars(codepage)); });
    return *tables[page];
}

QueryChars::QueryChars(int codepage)
    : codepage_(codepage), width_(charWidth(codepage)), start_option_(pageHasStartOption(codepage)) {
    for (char c = kFirstPrintable; c <= kLastPrintable; ++c) {
        const uint8_t byte = specialCharCode(codepage, c);
        if (byte == 0) continue;
        uint8_t normalized[kMaxCharWidth] = {};
        OutputArea out{normalized, sizeof normalized};
        NormalizeArgs args;
        args.source = std::span<const uint8_t>(&byte, 1);
        // A character whose code fails to normalize, or normalizes to other than one character's
        // width, gets no entry and is never recognized as special.
        if (normalizeChars(codepage, args, out) != RoutineResult::kOk || out.length != width_) continue;
        sorted_.push_back({keyOf(normalized, width_), c});
    }
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
}

uint32_t QueryChars::keyOf(const uint8_t *ch, std::size_t width) {
    uint32_t key = 0;
    // Packs the bytes big-endian: width 2 with bytes 0x12 0x34 gives key 0x1234, and width 3 still
    // fits in 32 bits.
    for (std::size_t i = 0; i < width; ++i) key = (key << 8) | ch[i];
    return key;
}

char QueryChars::asciiOf(const uint8_t *ch) const {
    const uint32_t key = keyOf(ch, width_);
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                                     [](const Entry &e, uint32_t k) { return e.key < k; });
    return it != sorted_.end() && it->key == key ? it->ascii : 0;
}

uint8_t QueryChars::code(char ascii) const { return specialCharCode(codepage_, ascii); }

}  // namespace ndx
