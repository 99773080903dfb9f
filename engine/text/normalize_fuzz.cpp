// Random bytes through every text operation of one family of code pages
// (NDX_FUZZ_PAGES lists them): word and document normalization with a
// position map, separation, classification, unnormalization of the result
// and of raw bytes, and the Hangul and single-byte helpers. Output areas
// are heap blocks of their exact size, so any write beyond them is caught;
// results must stay within their areas and be whole characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "text/document.h"
#include "text/normalize.h"
#include "text/page_routines.h"
#include "text/separation.h"

namespace {

// The build supplies the page list through NDX_FUZZ_PAGES; the entry point picks one entry by the
// first input byte modulo the number of entries.
constexpr int kPages[] = {NDX_FUZZ_PAGES};

// Aborting on a failed condition turns any broken invariant into a crash the fuzzer records,
// whatever the build mode, since the check is ordinary code.
void check(bool condition) {
    if (!condition) std::abort();
}

// Normalizes into an area of exactly `size` bytes on the heap.
ndx::RoutineResult normalizeExact(int page, std::span<const uint8_t> text, uint8_t flags, std::size_t size,
                                  std::vector<uint8_t> &result) {
    std::vector<uint8_t> area(size);
    ndx::OutputArea out{area.data(), area.size()};
    const ndx::RoutineResult r = ndx::normalizeText(page, text, flags, out);
    // The written length must stay within the area even when the call gives up with kAreaFull;
    // only that written prefix is copied out for the later steps.
    check(out.length <= size);
    result.assign(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(out.length));
    return r;
}

// Same exact-size area as normalizeExact, but the bytes are discarded: callers need only the
// status, returned through result, and the bound check.
std::size_t unnormalizeExact(int page, std::span<const uint8_t> word, uint8_t flags, std::size_t size,
                             ndx::RoutineResult &result) {
    std::vector<uint8_t> area(size);
    ndx::OutputArea out{area.data(), area.size()};
    result = ndx::unnormalizeText(page, word, flags, out);
    check(out.length <= size);
    return out.length;
}

// Both word rules run over the same bytes; runs must come in order without overlap (begin at or
// after the previous end), be non-empty, stay inside the text, and word runs must not exceed
// kMaxWordRunChars characters.
void separate(std::span<const uint8_t> text, std::size_t width) {
    for (const ndx::WordRule rule : {ndx::WordRule::kLettersOnly, ndx::WordRule::kLettersAndDigits}) {
        ndx::RunSeparator separator(text, width, rule);
        ndx::Run run{};
        std::size_t previous = 0;
        while (separator.next(run)) {
            check(run.begin >= previous && run.begin < run.end && run.end <= text.size());
            check(run.kind != ndx::RunKind::kWord || run.chars(width) <= ndx::kMaxWordRunChars);
            previous = run.end;
        }
    }
}

// One shift state is carried across the whole walk; each step must advance at least one byte, or
// the loop would never end, and must not pass the end.
void classifyAll(int page, std::span<const uint8_t> text, bool controls_as_blanks) {
    bool dbcs = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const ndx::CharClass c = ndx::classifyChar(page, text, pos, controls_as_blanks, &dbcs);
        check(c.length >= 1 && pos + c.length <= text.size());
        pos += c.length;
    }
}

// Steps only over whole units, so a trailing partial unit is never handed to the helpers;
// isSentenceEnd's answer is unused and only its reads are exercised.
void normalizedHelpers(int page, std::span<const uint8_t> word, std::size_t width) {
    for (std::size_t pos = 0; pos + width <= word.size(); pos += width) {
        const char c = ndx::hangulBoundaryClass(page, word, pos);
        check(c == 'M' || c == 'O' || c == 'N');
        ndx::isSentenceEnd(page, word.data() + pos);
    }
    if (!word.empty()) ndx::toSingleByte(page, word.data());
    for (const ndx::HangulVariant &v : ndx::hangulSearchVariants(page, word)) check(v.offset + width <= word.size());
}

void document(int page, std::span<const uint8_t> text, uint8_t flags) {
    std::vector<std::size_t> offsets;
    // Collects at most eight offsets, stepping 1 to 16 bytes by the low four bits of the byte
    // reached: a byte 0x23 gives 3, so the next offset is four further on.
    for (std::size_t i = 0; i < text.size() && offsets.size() < 8; i += 1 + text[i] % 16) offsets.push_back(i);
    ndx::PositionMap map(offsets, std::span<const std::size_t>(offsets).first(offsets.size() / 2));
    std::vector<uint8_t> buffer;
    const std::size_t width = ndx::charWidth(page);
    const std::size_t length = ndx::normalizeDocument(page, text, flags, ndx::textDescriptor(page), buffer, &map);
    // The document result must fit its buffer and hold whole characters; every recorded output
    // position of list 0 must lie within that length.
    check(length <= buffer.size() && length % width == 0);
    for (std::size_t i = 0; i < map.size(0); ++i) check(map.output(0, i) <= length);
    separate(std::span<const uint8_t>(buffer.data(), length), width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    // The first byte picks the page and the second the flags; fewer than two bytes leave no text
    // to test.
    if (size < 2) return 0;
    const int page = kPages[data[0] % (sizeof kPages / sizeof kPages[0])];
    // Keeps the four normalization flag bits 0x80 to 0x10: a byte 0xE7 becomes 0xE0, word type 1.
    const uint8_t flags = data[1] & 0xF0;
    const std::span<const uint8_t> text(data + 2, size - 2);
    const std::size_t width = ndx::charWidth(page);

    std::vector<uint8_t> word;
    // With the room maxNormalizedLength promises, normalization must succeed and yield whole
    // units.
    check(normalizeExact(page, text, flags, ndx::maxNormalizedLength(page, text.size()), word) ==
          ndx::RoutineResult::kOk);
    check(word.size() % width == 0);
    std::vector<uint8_t> tight;
    // Half the source size is usually too small, so this exercises the area-full path; its status
    // is not checked, only that it stays in bounds.
    normalizeExact(page, text, flags, text.size() / 2, tight);

    separate(word, width);
    classifyAll(page, text, (flags & ndx::normalize_flag::kControlsAsBlanks) != 0);
    normalizedHelpers(page, word, width);

    ndx::RoutineResult result;
    // The promised room must suffice, while a third of the word's size drives unnormalization into
    // kAreaFull.
    unnormalizeExact(page, word, flags, ndx::maxUnnormalizedLength(word.size()), result);
    check(result == ndx::RoutineResult::kOk);
    unnormalizeExact(page, word, flags, word.size() / 3, result);
    // Raw bytes as if they were normalized: any content must be safe.
    unnormalizeExact(page, text, flags, ndx::maxUnnormalizedLength(text.size()), result);
    check(result == ndx::RoutineResult::kOk);
    // Cuts the raw text to whole units: with width 3, ten bytes become nine.
    normalizedHelpers(page, text.first(text.size() - text.size() % width), width);

    document(page, text, flags);
    return 0;
}
