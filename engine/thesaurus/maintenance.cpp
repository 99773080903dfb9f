#include "thesaurus/maintenance.h"

#include <cstring>

#include "frame/status.h"
#include "thesaurus/cnet_status.h"
#include "thesaurus/dict_lock.h"
#include "thesaurus/word_index.h"

namespace ndx::cnet {

void clearDictionary(const DictionaryPlace &place, const Output &output) {
    WriterLocks locks(place, output);
    locks.takeClear();
    removeDictionarySet(place, DictSet::kLive);
    deleteWordIndex(place);
    removeDictionarySet(place, DictSet::kNew);
    removeDictionarySet(place, DictSet::kWork);
    locks.releaseClear();
}

int32_t dictionaryInfo(const DictionaryPlace &place, CnetInfo *info) {
    const ReadLock lock(place);
    const format::Header h = readHeader(place);
    if (info != nullptr) {
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->magic, format::kMagic, sizeof info->magic);
        info->version = static_cast<int32_t>(h.version);
        info->groups = static_cast<int32_t>(liveGroups(h));
        info->words = static_cast<int32_t>(liveWords(h));
        info->codepage = h.codepage;
    }
    return static_cast<int32_t>(liveWords(h));
}

}  // namespace ndx::cnet
