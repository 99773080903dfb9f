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

}  // namespace ndx

#endif  // NDX_TEXT_DOCUMENT_H
