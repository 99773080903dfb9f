// Document normalization: a whole document text, possibly spread over many
// lines, into one normalized text plus the position map.
//
// The document is split at each line feed of the descriptor into segments.
// Every segment is trimmed with the flag byte (an empty one contributes
// nothing) and normalized with the kind and control handling of the flags,
// carrying the EBCDIC shift state and the start of the next segment across
// (so that a half-width katakana ending a line absorbs a sound mark that
// starts the next). Before a segment is appended to existing output:
// - when the output ends with the normalized full stop, that character's
//   marker byte becomes 0x09 (line end), which index building reads as a
//   sentence end;
// - when the new segment starts with a single-byte letter or digit, or the
//   previous one ends with one (its last normalized character equals the
//   normalization of its last byte alone), one normalized blank is appended:
//   Latin words broken across lines stay apart, ideographic text (full-width
//   letters included) joins seamlessly. In UTF-8 the first character is
//   classified whole, full-width forms (0xEF 0xBC/0xBD ...) excluded.
#ifndef NDX_TEXT_DOCUMENT_H
#define NDX_TEXT_DOCUMENT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "text/position_map.h"
#include "text/page_ascii.h"

namespace ndx {

// Normalizes a document into buffer and returns the normalized length. The
// buffer grows (at most once, and never shrinks) to width times the
// document length plus 16 bytes, which always suffices, so it can be reused
// for the next document. Failing to grow it raises retcode 11 (errcode 1123).
std::size_t normalizeDocument(int codepage, std::span<const uint8_t> document, uint8_t flags,
                              const TextDescriptor &descriptor, std::vector<uint8_t> &buffer,
                              PositionMap *map = nullptr);

// The source bytes [begin, end) of one normalized character: from the start
// of the source character that produced it (after any shift bytes) to the
// start of the next source character. The blank joined in between two
// lines stands for the bytes between their kept texts.
struct SourceSpan {
    std::size_t begin;
    std::size_t end;
};

// Consecutive normalized characters and the source bytes of each.
struct NormalizedPiece {
    std::span<const uint8_t> text;
    std::span<const SourceSpan> sources;  // one per character of text
};

// Takes one piece; returns false to end the normalization there.
using PieceSink = std::function<bool(const NormalizedPiece &)>;

// Normalizes a document as normalizeDocument does and hands the normalized
// text to sink piece by piece, in order, in memory that does not grow with
// the document. Each line is normalized about 16 KiB of source at a time,
// cut between two characters where no state of the page routines crosses
// the cut: anywhere in most pages; in the pages that join Hangul across
// blanks only between two characters that are neither blanks nor shift
// bytes, so a stretch of one-character tokens between blanks is normalized
// whole. The last character normalized so far is held back until the next
// line has been joined to it (joining may mark it as a line end).
void normalizeDocumentInPieces(int codepage, std::span<const uint8_t> document, uint8_t flags,
                               const TextDescriptor &descriptor, const PieceSink &sink);

}  // namespace ndx

#endif  // NDX_TEXT_DOCUMENT_H
