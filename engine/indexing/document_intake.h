// Document intake of the text part: one document, or one further piece of
// a document, normalized, separated into runs and registered.
//
// Every document counts its own positions from 1. A word run takes as many
// positions as it has characters and is registered once, at its first
// position, with its length; every character of any other run takes one
// position and registers the gram of N characters that starts there
// (zero-padded at the run's end) and, for a run that does not start the
// text, the run's prefixes shorter than N at its first position.
//
// | registration             | kind       | position                            |
// |--------------------------|------------|-------------------------------------|
// | word                     | ')' + len  | first character of the word         |
// | gram, prefix             | ')'        | its character / the run's first     |
// | stop word (first time)   | '+' + len  | 1, document 0                       |
// | sentence end             | 0          | after the ending punctuation        |
// | delimiter 1-32           | its number | where it stands                     |
// | word-start mark (39,     | ')' key    | the marked syllable                 |
// |   Hangul 'M' syllables)  | 08 00 + ch |                                     |
// | field start / end        | '*' key    | where it stands (end: one past the  |
// |                          | hi 0E lo 0E|   last position when beyond it)     |
// | end of document          | '&'        | the document's number of positions  |
//
// Sentence ends: '?', '!', '.' followed by a blank (inside the run or
// after it), the code page's ideographic full stop, and a full stop at a
// line end (document normalization marks it); the disable bit 1 turns
// them off.
#ifndef NDX_INDEXING_DOCUMENT_INTAKE_H
#define NDX_INDEXING_DOCUMENT_INTAKE_H

#include <cstdint>
#include <span>

#include "indexing/part_build.h"
#include "ndx_build.h"

namespace ndx {

struct DocumentInput {
    std::span<const uint8_t> text;
    int32_t docno = 0;
    int32_t *startpos = nullptr;
    const NDXBoundaryInfo *beip = nullptr;
    uint16_t doc_type = NDX_DOC_NEW;
};

// Checks and registers a document (the steps after the handle and record
// checks of the entry point). Raises the failure; the caller cancels.
void addDocument(PartBuild &part, const DocumentInput &in);

}  // namespace ndx

#endif  // NDX_INDEXING_DOCUMENT_INTAKE_H
