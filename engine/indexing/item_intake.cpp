/*
 * Checks one document's items and registers them into the item part. addItems first checks the
 * part's purpose, that document numbers ascend, that a new document's number is not already used,
 * and that the character width matches the code page. It then checks every item and registers
 * numeric items at positions 1, 2, and so on. Character items with data are put in order, wrapped
 * in their marks, and split into word runs and other runs starting at their own start position. An
 * end-of-document registration at the extent closes the document.
 */
#include "indexing/item_intake.h"

#include <algorithm>
#include <vector>

#include "indexing/build_errcodes.h"
#include "indexing/caller_records.h"
#include "storage/item_keys.h"
#include "indexing/run_keys.h"
#include "frame/status.h"
#include "text/code_page.h"
#include "text/normalize.h"
#include "text/separation.h"

namespace ndx {
namespace {

// Occurrences count from 0, so one item number may appear at most 1024 times.
constexpr int kMaxOccurrence = 1023;
// Measured in characters of the wrapped text (bytes divided by the character width), marks
// included.
constexpr std::size_t kMaxWrappedChars = 130;

struct CharacterItem {
    const NDXItem *item;
    int occurrence;
};

// Character items with a null pointer or zero length are still checked but are never registered.
bool hasData(const NDXItem &item) { return item.item_type == 'C' && item.char_ptr != nullptr && item.char_len > 0; }

// Numeric items have only a lower bound on their number, while character items are also capped.
// Any type other than 'C' or 'N' fails.
void checkItem(const NDXItem &item, int32_t docno) {
    checkReserved(item);
    if (item.item_type == 'C') {
        if (item.item_number < 1 || item.item_number > kMaxCharacterItemNumber) fail(kItemNumberError, docno);
    } else if (item.item_type == 'N') {
        if (item.item_number < 1) fail(kItemNumberError, docno);
    } else {
        fail(kItemTypeError, docno);
    }
}

// Character items with data in registration order, with their occurrence.
std::vector<CharacterItem> orderCharacterItems(const NDXItem *items, int32_t count, int32_t docno) {
    std::vector<CharacterItem> list;
    for (int32_t i = 0; i < count; ++i) {
        if (hasData(items[i])) list.push_back({&items[i], 0});
    }
    // A stable sort keeps the input order among equal numbers, so occurrences follow that order.
    // For example, numbers 5, 3, 5 become 3 (occurrence 0), 5 (occurrence 0), 5 (occurrence 1).
    std::stable_sort(list.begin(), list.end(),
                     [](const CharacterItem &a, const CharacterItem &b) { return a.item->item_number < b.item->item_number; });
    bool repeated = false;
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (list[i].item->item_number != list[i - 1].item->item_number) continue;
        list[i].occurrence = list[i - 1].occurrence + 1;
        if (list[i].occurrence > kMaxOccurrence) fail(kItemOccurrenceError, docno);
        repeated = true;
    }
    // Without a repeat, every occurrence is 0 and the list is already in number order, so the
    // second sort is skipped.
    if (repeated) {
        std::stable_sort(list.begin(), list.end(), [](const CharacterItem &a, const CharacterItem &b) {
            return a.occurrence != b.occurrence ? a.occurrence < b.occurrence
                                                : a.item->item_number < b.item->item_number;
        });
    }
    return list;
}

// The item's characters normalized as a word, between its marks.
std::vector<uint8_t> wrappedText(const NDXItem &item, int codepage, int width) {
    std::vector<uint8_t> text = characterItemMark(item.item_number, width, false);
    const std::size_t start = text.size();
    const auto length = static_cast<std::size_t>(item.char_len);
    text.resize(start + maxNormalizedLength(codepage, length) + 16);
    OutputArea area{text.data() + start, text.size() - start};
    normalizeText(codepage, std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(item.char_ptr), length),
                  normalize_flag::kWordType2, area);
    text.resize(start + area.length);
    const std::vector<uint8_t> end = characterItemMark(item.item_number, width, true);
    text.insert(text.end(), end.begin(), end.end());
    return text;
}

// Registers one character item from position pos; returns the position
// after the last one used.
int32_t registerCharacterItem(PartBuild &part, const std::vector<uint8_t> &text, int32_t docno, int32_t pos) {
    const auto width = static_cast<std::size_t>(part.attributes().char_width);
    std::size_t begin = 0;
    std::vector<uint8_t> key;
    // Splits the text into maximal runs of width-byte characters that are either all letters or
    // all non-letters.
    while (begin < text.size()) {
        const bool word = isWordChar(text.data() + begin, width, WordRule::kLettersOnly);
        std::size_t end = begin + width;
        while (end < text.size() && isWordChar(text.data() + end, width, WordRule::kLettersOnly) == word) end += width;
        const std::span<const uint8_t> run = std::span<const uint8_t>(text).subspan(begin, end - begin);
        if (word) {
            // A word run's key is registered with its character count at pos, and pos then moves
            // past every character of the run.
            const auto chars = static_cast<int32_t>(run.size() / width);
            makeWordKey(part, run, key);
            part.add(kKindKey, key, chars, docno, pos);
            pos += chars;
        } else {
            // begin > 0 tells registerGrams whether the run starts the wrapped text. It returns
            // the position after the run.
            pos = registerGrams(part, run, begin > 0, docno, pos);
        }
        begin = end;
    }
    return pos;
}

}  // namespace

void addItems(PartBuild &part, const ItemInput &in) {
    DocumentState &state = part.document();
    CParm cparm;
    // The part's index information must show the item purpose, or the call fails.
    NDX_createIndexInfo(&part, &cparm);
    if (cparm.purpose != kItemPurpose) fail(kIncorrectCall, errcode::kNotItemPart);
    // Numbers must rise strictly, so a repeated number fails as well.
    if (in.docno <= state.last_docno) fail(kDocumentsNotAscending, errcode::kNotItemPart);
    // Only new documents are looked up in the existing halves, and the rejected number is carried
    // in errvalue.
    if (in.doc_type == NDX_DOC_NEW && part.checker().inUse(in.docno)) {
        CNdxException e(kDocumentNumberInUse, errcode::kItemNumberInUse);
        e.status().errvalue = in.docno;
        throw e;
    }
    const CreateAttributes &attrs = part.attributes();
    if (static_cast<std::size_t>(attrs.char_width) != charWidth(attrs.codepage)) {
        fail(kUnexpectedError, errcode::kItemWidthMismatch);
    }
    // When there are no items, the function returns after the checks: nothing is registered and
    // last_docno is left unchanged.
    if (in.items == nullptr || in.item_num < 1) return;

    // Every item is checked before anything is registered, so a bad item stops the document before
    // any of its keys reach the part.
    for (int32_t i = 0; i < in.item_num; ++i) checkItem(in.items[i], in.docno);
    const std::vector<CharacterItem> characters = orderCharacterItems(in.items, in.item_num, in.docno);

    int32_t extent = 0;
    int32_t numeric = 0;
    for (int32_t i = 0; i < in.item_num; ++i) {
        const NDXItem &item = in.items[i];
        if (item.item_type != 'N') continue;
        const std::vector<uint8_t> key = numericItemKey(item.item_number, item.num_value);
        // Numeric items take positions 1, 2, and so on in input order. With two numeric items, the
        // positions are 1 and 2 and the extent is 3.
        part.add(kKindField, key, static_cast<int32_t>(key.size() / 2), in.docno, ++numeric);
        extent = numeric + 1;
    }
    for (const CharacterItem &c : characters) {
        const std::vector<uint8_t> text = wrappedText(*c.item, attrs.codepage, attrs.char_width);
        if (text.size() / static_cast<std::size_t>(attrs.char_width) > kMaxWrappedChars) fail(kItemTooLong, in.docno);
        // Each (number, occurrence) pair has its own start, and the extent keeps the largest
        // position returned after any item.
        const int32_t start = characterItemStart(c.item->item_number, c.occurrence);
        extent = std::max(extent, registerCharacterItem(part, text, in.docno, start));
    }
    // With no numeric item and no character item with data, the extent stays 0 and no
    // end-of-document is registered.
    if (extent >= 1) part.add(kKindEndOfDocument, {}, 0, in.docno, extent);
    // Set only after every registration, because a failure throws and leaves the previous number
    // in place.
    state.last_docno = in.docno;
    if (in.doc_type == NDX_DOC_REPLACEMENT) part.lists().addReplacement(in.docno);
}

}  // namespace ndx
