// Reading a result file of an earlier search as an operand (BACKREF file).
// The layouts are those result_writer.h writes: type 1 (16-byte occurrence
// records only) and type 4 (a 128-byte header with marker -1, then records,
// or 4-byte document numbers when the header's flag 0x40 is set). Every
// record is checked: document number 0..2147483646, position
// 1..1073741823, and within a document ascending by position and length
// (also when its records are not next to each other);
// a header that promises ascending documents must keep that promise.
#ifndef NDX_SEARCH_RESULTS_BACKREF_FILE_H
#define NDX_SEARCH_RESULTS_BACKREF_FILE_H

#include <string>

#include "search/match/word_lookup.h"

namespace ndx {

// The file's documents with their occurrences, ascending by document.
HitList readBackrefFile(const std::string &path);

// The query's result file names as written between apostrophes, in order
// (outside double-quoted phrases), taken from its own bytes.
std::vector<std::string> backrefNamesOfQuery(const char *query);

}  // namespace ndx

#endif  // NDX_SEARCH_RESULTS_BACKREF_FILE_H
