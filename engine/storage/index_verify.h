// Verification of an index part: every key and posting of every half and
// pair is read and checked against the headers and the document table, and
// the live document numbers (those of the document table that the half's
// deletion list does not hold) are written to a file.
//
// Each contradiction ends the verification with return code 16 and the
// code of the check that found it:
// | check                                                        | errcode |
// |--------------------------------------------------------------|---------|
// | no X-index pair, but word keys left out of none              | 430     |
// | X-index word counts differ from the primary pair's           | 431     |
// | an X-index posting names no word-key record                  | 432     |
// | supplementary half of another gram or X-gram length or width | 18/433  |
// | (supplementary X-index: 435, 436, 437 as 430, 431, 432)      |         |
// | document table not as long as the header says                | 440     |
// | document table out of order, or not that of the document-end |         |
// |   postings                                                   | 441     |
// | key records end before the header's counts                  | 442     |
// | a posting of a document the table does not hold             | 443     |
// | a position outside its document's positions                  | 444     |
// | a key's last document differs from its postings'             | 445     |
// | the table's last document differs from the header's         | 447     |
// | a posting beyond the header's last document                  | 448     |
// | a document table entry with an impossible position count     | 449     |
// | the header's document count differs from the table's         | 450     |
// | key counts per group differ from the header's                | 458     |
// | documents without their document-end postings                | 461     |
// | a key's document count differs from its postings'            | 465     |
// | keys of a group out of order                                 | 4510    |
// | a key's posting range runs past its posting file             | 4511    |
// Damage that the readers below find first (a chunk or position that
// cannot be decoded, a record of the wrong kind, a key file whose size
// differs from its header's counts) keeps their own code with return
// code 16. Halves that keep their postings in block files are read through
// the posting store. A committed switch whose renames were cut short is
// verified as the version searches see (switch_record.h).
#ifndef NDX_STORAGE_INDEX_VERIFY_H
#define NDX_STORAGE_INDEX_VERIFY_H

#include <cstdint>
#include <string>

#include "storage/file_set.h"

namespace ndx {

// First and last live document number and their count, per half.
struct LiveRange {
    int32_t first = -1;
    int32_t last = -1;
    int32_t count = 0;
};

struct VerifyOutcome {
    LiveRange main;
    LiveRange supplementary;
};

// Verifies one part of index idxname in idxdir; outfn (empty: none) gets
// the live document numbers in host byte order, main half first. display
// 'D' prints the steps and the progress on standard output, 'N' nothing.
// 20 when the part's main half does not exist.
VerifyOutcome verifyIndex(const std::string &idxname, const std::string &idxdir, const std::string &outfn,
                          char display, const IndexPart &part);

}  // namespace ndx

#endif  // NDX_STORAGE_INDEX_VERIFY_H
