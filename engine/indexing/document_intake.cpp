/*
 * Takes one chunk of a document into a build's text part. addDocument checks the document number
 * and start position and vets the caller's delimiter and field pointers. It then normalizes the
 * text while a PositionMap records where those pointers land, and hands the result to
 * DocumentWalker. The walker goes run by run: it registers word or stop-word keys, grams, sentence
 * ends and Hangul word starts, then the delimiters and field boundaries that fall inside each run.
 * The part's DocumentState carries the last number, last position and position count between
 * calls, so one document may arrive in several chunks.
 */
#include "indexing/document_intake.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "indexing/build_errcodes.h"
#include "indexing/run_keys.h"
#include "frame/status.h"
#include "text/code_page.h"
#include "text/document.h"
#include "text/normalize.h"
#include "text/page_routines.h"
#include "text/position_map.h"
#include "text/separation.h"
#include "text/page_ascii.h"

namespace ndx {
namespace {

// Upper bound for startpos + 1, which must lie in 1..kMaxPosition.
constexpr int32_t kMaxPosition = 0x3FFFFFFF;
// Accepted only with caller marks; it registers a word start instead of a delimiter record.
constexpr int16_t kWordStartDelimiter = 39;
// Ordinary delimiter numbers run from 1 up to this.
constexpr int16_t kLastDelimiter = 32;
constexpr uint8_t kWordStartMark = 0x08;
constexpr uint8_t kFieldMark = 0x0E;

// Both caller marks (mark_flag 1) and automatic Hangul word starts depend on this code-page
// property.
bool allowsCallerMarks(int codepage) { return codePageInfo(codepage).joins_hangul; }

// The normalized form of one source byte of the page (empty when none).
std::vector<uint8_t> normalizedByte(int codepage, uint8_t byte) {
    // Twice the widest character leaves room for what one byte normalizes to. The buffer is then
    // cut to what was produced, which is empty when nothing was.
    std::vector<uint8_t> out(kMaxCharWidth * 2);
    OutputArea area{out.data(), out.size()};
    NormalizeArgs args;
    args.source = std::span<const uint8_t>(&byte, 1);
    normalizeChars(codepage, args, area);
    out.resize(area.length);
    return out;
}

struct Punctuation {
    std::vector<uint8_t> full_stop;
    std::vector<uint8_t> question_mark;
    std::vector<uint8_t> exclamation_mark;
};

// The caller's delimiters and field boundaries, checked, with their source
// offsets for the position map.
struct Boundaries {
    std::vector<int16_t> delimiters;
    std::vector<int16_t> fields;              // field number per occurrence
    std::vector<std::size_t> delimiter_offsets;
    std::vector<std::size_t> field_offsets;   // start, end, start, end, ...
    bool caller_marks = false;
};

std::size_t offsetIn(std::span<const uint8_t> text, const char *p) {
    return static_cast<std::size_t>(reinterpret_cast<const uint8_t *>(p) - text.data());
}

bool inside(std::span<const uint8_t> text, const char *p) {
    const auto *b = reinterpret_cast<const uint8_t *>(p);
    // The end of the text counts as inside, so a boundary may point just past the last byte; null
    // is outside.
    return p != nullptr && b >= text.data() && b <= text.data() + text.size();
}

Boundaries checkBoundaries(const NDXBoundaryInfo *beip, std::span<const uint8_t> text, int codepage, int32_t docno) {
    Boundaries b;
    // Without boundary info there are no delimiters and no fields.
    if (beip == nullptr) return b;
    if (beip->delimiter_count > 0) {
        // mark_flag must be 0, or 1 on a code page that joins Hangul.
        if (beip->mark_flag != 0 && !(beip->mark_flag == 1 && allowsCallerMarks(codepage))) {
            fail(kParameterError, errcode::kMarkFlag);
        }
        b.caller_marks = beip->mark_flag == 1;
        if (beip->delimiter_NO == nullptr || beip->boundary_ptr == nullptr) fail(kParameterError, errcode::kDelimiterPointer);
        const char *previous = nullptr;
        for (int32_t i = 0; i < beip->delimiter_count; ++i) {
            const char *p = beip->boundary_ptr[i];
            if (!inside(text, p)) fail(kParameterError, errcode::kDelimiterPointer);
            // Equal pointers pass; only a step backwards fails.
            if (previous != nullptr && p < previous) fail(kBoundariesNotAscending, errcode::kDelimiterOrder);
            const int16_t number = beip->delimiter_NO[i];
            // Example: 5 is valid, and 39 only with caller_marks; 0, 33, or 39 without marks,
            // fail.
            const bool valid = (number >= 1 && number <= kLastDelimiter) ||
                               (number == kWordStartDelimiter && b.caller_marks);
            if (!valid) fail(kSeparatorNumberError, errcode::kDelimiterNumber);
            previous = p;
            b.delimiters.push_back(number);
            b.delimiter_offsets.push_back(offsetIn(text, p));
        }
    }
    // Field errors pass the document number where the other checks pass an error code.
    if (beip->fld_count > 0 && beip->fld_boundary == nullptr) fail(kFieldInfoError, docno);
    const char *previous_start = nullptr;
    for (int32_t i = 0; i < beip->fld_count; ++i) {
        const NDXFieldBoundary &f = beip->fld_boundary[i];
        // Starts may not go backwards from field to field, while each end is checked only against
        // its own start. Field number 0 is refused.
        const bool valid = inside(text, f.fld_start_ptr) && inside(text, f.fld_end_ptr) &&
                           f.fld_start_ptr <= f.fld_end_ptr &&
                           (previous_start == nullptr || f.fld_start_ptr >= previous_start) && f.fld_number != 0;
        if (!valid) fail(kFieldInfoError, docno);
        previous_start = f.fld_start_ptr;
        b.fields.push_back(f.fld_number);
        b.field_offsets.push_back(offsetIn(text, f.fld_start_ptr));
        // Each field has two offsets, so field i's end is entry 2i+1 and registerFields finds the
        // number at index / 2.
        b.field_offsets.push_back(offsetIn(text, f.fld_end_ptr));
    }
    return b;
}

// Walks the runs of one normalized document and registers what they hold.
class DocumentWalker {
public:
    // text is held by reference because sentence-end handling rewrites line-end markers in it.
    // pos_ starts at the chunk's first position.
    DocumentWalker(PartBuild &part, std::vector<uint8_t> &text, const Boundaries &b, const PositionMap *map,
                   int32_t docno, int32_t first_position, const Punctuation &punctuation)
        : part_(part),
          attrs_(part.attributes()),
          width_(static_cast<std::size_t>(attrs_.char_width)),
          text_(text),
          boundaries_(b),
          map_(map),
          docno_(docno),
          pos_(first_position),
          punctuation_(punctuation) {}

    // Returns the position after the last one used.
    int32_t walk() {
        RunSeparator runs(text_, width_, static_cast<WordRule>(attrs_.word_rule));
        Run run{};
        while (runs.next(run)) {
            // p0 is the run's first position; delimiters and fields inside the run are placed
            // relative to it.
            const int32_t p0 = pos_;
            if (run.kind == RunKind::kWord) {
                registerWord(run);
            } else {
                registerOther(run, p0);
            }
            // Only delimiters and fields mapped at or before this run's end are registered here,
            // after the run's own keys.
            registerDelimiters(run, p0);
            registerFields(&run, p0);
        }
        // Fields mapped past the last run are still registered, at the next unused position.
        registerFields(nullptr, pos_);
        return pos_;
    }

private:
    const uint8_t *charAt(std::size_t offset) const { return text_.data() + offset; }
    bool isChar(std::size_t offset, const std::vector<uint8_t> &c) const {
        // An empty target never matches, so punctuation a code page lacks is never detected.
        return offset + width_ <= text_.size() && !c.empty() && std::memcmp(charAt(offset), c.data(), width_) == 0;
    }
    bool isBlankAt(std::size_t offset) const {
        return offset + width_ <= text_.size() && isNormalizedBlank(charAt(offset), width_);
    }

    void add(uint8_t kind, std::span<const uint8_t> key, int32_t chars, int32_t docno, int32_t position) {
        part_.add(kind, key, chars, docno, position);
    }

    std::span<const uint8_t> bytesOf(const Run &run) const {
        return std::span<const uint8_t>(text_).subspan(run.begin, run.end - run.begin);
    }

    void registerWord(const Run &run) {
        const int32_t n = static_cast<int32_t>(run.chars(width_));
        makeWordKey(part_, bytesOf(run), word_);
        if (isStopWord(word_)) {
            // A stop word is registered only once per part, with document 0 and position 1, not
            // once per occurrence. It still uses up its positions below.
            if (part_.registeredStopWords().insert(word_).second) add(kKindStopWord, word_, n, 0, 1);
        } else {
            add(kKindKey, word_, n, docno_, pos_);
        }
        pos_ += n;
    }

    bool isStopWord(const std::vector<uint8_t> &word) {
        if (part_.stopWords().empty()) return false;
        // Case is folded on a copy, so the registered key keeps its case.
        std::vector<uint8_t> folded(word);
        foldWordCase(folded, attrs_.char_width);
        return part_.stopWords().contains(folded);
    }

    void registerOther(const Run &run, int32_t p0) {
        // This must run before the grams, because line-end markers become full stops in text_ here
        // and the grams are built from the rewritten bytes.
        markSentenceEnds(run, p0);
        // registerGrams returns the next position and is told whether the run starts past offset
        // 0.
        pos_ = registerGrams(part_, bytesOf(run), run.begin > 0, docno_, pos_);
        // Automatic Hangul word starts are added only when the caller supplied no marks of its
        // own.
        if (!boundaries_.caller_marks && allowsCallerMarks(attrs_.codepage)) registerHangulStarts(run, p0);
    }

    void markSentenceEnds(const Run &run, int32_t p0) {
        const bool detect = (attrs_.disable & kDisableSentenceEnds) == 0;
        for (std::size_t at = run.begin; at < run.end; at += width_) {
            uint8_t *c = text_.data() + at;
            // A character whose last byte is the line-end marker counts as a line end.
            const bool line_end = c[width_ - 1] == marker::kLineEnd;
            // The replacement happens even when sentence-end detection is disabled.
            if (line_end && !punctuation_.full_stop.empty()) std::memcpy(c, punctuation_.full_stop.data(), width_);
            if (!detect) continue;
            const bool is_stop = isChar(at, punctuation_.full_stop);
            const bool ends = line_end || isChar(at, punctuation_.question_mark) ||
                              isChar(at, punctuation_.exclamation_mark) || isSentenceEnd(attrs_.codepage, c) ||
                              (is_stop && isBlankAt(at + width_));
            // The end is recorded at the position after the character. Example: width 2, run.begin
            // 10, at 14 and p0 5 give index 2 and position 8.
            if (ends) add(0, {}, 0, docno_, static_cast<int32_t>((at - run.begin) / width_) + 1 + p0);
        }
    }

    void registerHangulStarts(const Run &run, int32_t p0) {
        for (std::size_t at = run.begin; at < run.end; at += width_) {
            // Only characters the class check marks 'M' start a Hangul word.
            if (hangulBoundaryClass(attrs_.codepage, text_, at) != 'M') continue;
            registerWordStart(at, p0 + static_cast<int32_t>((at - run.begin) / width_));
        }
    }

    void registerWordStart(std::size_t offset, int32_t position) {
        // The key is two characters wide: the mark in the first byte, zeros for the rest of that
        // character, then the character itself. It is registered with a count of 0 characters.
        std::vector<uint8_t> key(2 * width_, 0);
        key[0] = kWordStartMark;
        std::memcpy(key.data() + width_, charAt(offset), width_);
        add(kKindKey, key, 0, docno_, position);
    }

    int32_t positionOf(std::size_t mapped, const Run &run, int32_t p0) const {
        // An offset mapped at or before the run's start takes the run's first position.
        if (mapped <= run.begin) return p0;
        // Example: width 2, run.begin 4, mapped 10 and p0 7 give 7 + 3 = 10.
        return p0 + static_cast<int32_t>((mapped - run.begin) / width_);
    }

    void registerDelimiters(const Run &run, int32_t p0) {
        for (; next_delimiter_ < boundaries_.delimiters.size(); ++next_delimiter_) {
            // Map list 0 holds the delimiters and list 1 the field boundaries.
            const std::size_t mapped = map_->output(0, next_delimiter_);
            // Delimiters ascend, so the first one past this run ends the loop and the index waits
            // for the next run.
            if (mapped > run.end) return;
            const int16_t number = boundaries_.delimiters[next_delimiter_];
            const int32_t position = positionOf(mapped, run, p0);
            if (number != kWordStartDelimiter) {
                // The record's kind is the delimiter number itself, with an empty key.
                add(static_cast<uint8_t>(number), {}, 0, docno_, position);
            } else if (mapped + width_ <= text_.size()) {
                registerWordStart(mapped, position);
            }
        }
    }

    // Field boundaries mapped at or before the run's end; without a run,
    // every one left, at the position after the last one used.
    void registerFields(const Run *run, int32_t p0) {
        for (; next_field_ < boundaries_.field_offsets.size(); ++next_field_) {
            int32_t position = pos_;
            if (run != nullptr) {
                const std::size_t mapped = map_->output(1, next_field_);
                if (mapped > run->end) return;
                position = positionOf(mapped, *run, p0);
            }
            // A field's start and end entries share one field number.
            const auto number = static_cast<uint16_t>(boundaries_.fields[next_field_ / 2]);
            // Example: field 0x0102 gives the key {0x01, 0x0E, 0x02, 0x0E}.
            const uint8_t key[4] = {static_cast<uint8_t>(number >> 8), kFieldMark, static_cast<uint8_t>(number & 0xFF),
                                    kFieldMark};
            add(kKindField, key, 0, docno_, position);
        }
    }

private:
    PartBuild &part_;
    const CreateAttributes &attrs_;
    std::size_t width_;
    std::vector<uint8_t> &text_;
    const Boundaries &boundaries_;
    const PositionMap *map_;
    int32_t docno_;
    int32_t pos_;
    const Punctuation &punctuation_;
    std::size_t next_delimiter_ = 0;
    std::size_t next_field_ = 0;
    std::vector<uint8_t> word_;  // the key of the current word run
};

}  // namespace

void addDocument(PartBuild &part, const DocumentInput &in) {
    DocumentState &state = part.document();
    // Only a new document's number is checked against the numbers in use; a replacement may reuse
    // one.
    if (in.doc_type == NDX_DOC_NEW && part.checker().inUse(in.docno)) {
        CNdxException e(kDocumentNumberInUse, errcode::kDocumentNumberInUse);
        // The rejected number is reported in errvalue.
        e.status().errvalue = in.docno;
        throw e;
    }
    CParm cparm;
    NDX_createIndexInfo(&part, &cparm);
    // Only a part built for text takes documents.
    if (cparm.purpose != kTextPurpose) fail(kIncorrectCall, errcode::kNotTextPart);
    // Computed in 64 bits so that the largest int32 start does not overflow. Example: startpos -1
    // gives next 0, which fails.
    const int64_t next = static_cast<int64_t>(*in.startpos) + 1;
    // A further chunk of the same document may not start before where the previous chunk ended.
    if (next < 1 || next > kMaxPosition || (in.docno == state.last_docno && *in.startpos < state.last_position)) {
        fail(kStartPositionError, errcode::kStartPosition);
    }
    if (in.docno < state.last_docno) fail(kDocumentsNotAscending, errcode::kDocumentsNotAscending);

    // An equal number continues the previous document.
    const bool new_document = in.docno > state.last_docno;
    if (new_document && state.positions > 0) {
        // The first chunk of a new number closes the previous document with an end record that
        // holds its position count.
        part.add(kKindEndOfDocument, {}, 0, state.last_docno, state.positions);
        state.positions = 0;
    }
    // The positions that earlier chunks of this document already counted.
    const int32_t carried = new_document ? 0 : state.positions;

    const CreateAttributes &attrs = part.attributes();
    const TextDescriptor descriptor = textDescriptor(attrs.codepage);
    // The page's punctuation is normalized so the walker can compare normalized characters with
    // it.
    const Punctuation punctuation{normalizedByte(attrs.codepage, descriptor.full_stop),
                                  normalizedByte(attrs.codepage, descriptor.question_mark),
                                  normalizedByte(attrs.codepage, descriptor.exclamation_mark)};
    const Boundaries boundaries = checkBoundaries(in.beip, in.text, attrs.codepage, in.docno);
    std::optional<PositionMap> map;
    try {
        // Running out of memory while building the map is reported as an engine memory error.
        map.emplace(boundaries.delimiter_offsets, boundaries.field_offsets);
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kPositionMapMemory);
    }
    std::vector<uint8_t> text;
    const std::size_t length =
        normalizeDocument(attrs.codepage, in.text, normalize_flag::kWordType1, descriptor, text, &*map);
    text.resize(length);
    // An empty normalized text registers nothing and leaves the state and startpos untouched.
    if (text.empty()) return;

    // The walker numbers positions from startpos + 1.
    DocumentWalker walker(part, text, boundaries, &*map, in.docno, static_cast<int32_t>(next), punctuation);
    const int32_t pos = walker.walk();

    state.last_docno = in.docno;
    // pos is the first unused position, so pos - 1 is the last one used.
    state.last_position = pos - 1;
    // Example: startpos 0 and pos 11 give 10 positions. A next chunk with startpos 10 and pos 16
    // adds 5 to the carried 10, making 15.
    state.positions = pos - 1 - *in.startpos + carried;
    *in.startpos = pos - 1;
    // A replacement's number enters the main and base lists only on the first chunk of that
    // number.
    if (in.doc_type == NDX_DOC_REPLACEMENT && new_document) part.lists().addReplacement(in.docno);
}

}  // namespace ndx
