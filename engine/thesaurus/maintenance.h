// The maintenance functions of a dictionary: clear, information,
// verification and dump. Each runs after its entry point's name check.
#ifndef NDX_THESAURUS_MAINTENANCE_H
#define NDX_THESAURUS_MAINTENANCE_H

#include <cstdint>

#include "ndx_thesaurus.h"
#include "thesaurus/cnet_output.h"
#include "thesaurus/dict_paths.h"
#include "thesaurus/dictionary.h"

namespace ndx::cnet {

// Lock mode 3; deletes the live set, the item index, sets 1 and 2, and
// the lock files.
void clearDictionary(const DictionaryPlace &place, const Output &output);

// Lock mode 4; the header as CnetInfo. Returns the live words.
int32_t dictionaryInfo(const DictionaryPlace &place, CnetInfo *info);

// Lock mode 4; every check of a dictionary (541 with the failing errcode).
void verifyDictionary(const DictionaryPlace &place, const Output &output);
// The checks on a dictionary in memory.
void verifyRecords(const Dictionary &dict, const Output &output);

struct DumpCall {
    const CnetDumpRequest *select;
    const CnetInput *output;
    const CnetOptions *options;
};
void dumpDictionary(const DictionaryPlace &place, const DumpCall &call, const Output &output);
// The definition text of the chosen groups of a dictionary.
std::string definitionText(const Dictionary &dict, const std::vector<uint32_t> &groups);

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_MAINTENANCE_H
