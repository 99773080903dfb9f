// Exported entry points of key information and the key and position
// iterators.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/api_frame.h"
#include "ndx_storage.h"
#include "search/key_iterator.h"
#include "search/search_run_errcodes.h"
#include "storage/item_keys.h"
#include "storage/stop_words.h"
#include "text/code_page.h"
#include "text/key_routines.h"
#include "text/normalize.h"
#include "text/text_errcodes.h"

struct NDXKeyIterator {
    ndx::KeyIterator keys;
};

struct NDXPosIterator {
    ndx::PositionIterator postings;
};

namespace {

constexpr int32_t kKeyInfoArgument = 1650;
constexpr int32_t kKeyInfoName = 1651;
constexpr int32_t kKeyInfoCodepage = 1652;
constexpr int32_t kInitArgument = 1660;
constexpr int32_t kInitName = 1661;
constexpr int32_t kTermHandle = 1662;
constexpr int32_t kHasMoreKeysHandle = 1663;
constexpr int32_t kNextKeyHandle = 1664;
constexpr int32_t kSearchKeyHandle = 1665;
constexpr int32_t kKeyStringHandle = 1666;
constexpr int32_t kDocumentCountHandle = 1667;
constexpr int32_t kHitCountHandle = 1668;
constexpr int32_t kItemHandle = 1686;
constexpr int32_t kPosInitArgument = 1680;
constexpr int32_t kPosTermHandle = 1681;
constexpr int32_t kHasMorePossHandle = 1682;
constexpr int32_t kNextPosHandle = 1683;
constexpr int32_t kDocumentNumberHandle = 1684;
constexpr int32_t kDocumentPositionHandle = 1685;

void require(const void *p, int32_t errcode) {
    if (p == nullptr) ndx::fail(ndx::kParameterError, errcode);
}

void checkName(const char *idxname, int32_t errcode) {
    const std::size_t length = std::strlen(idxname);
    if (length == 0 || length > ndx::kMaxIndexNameLength) ndx::fail(ndx::kIndexNameError, errcode);
}

// A word in the index's normalized form (the normalization type is the
// index's purpose), folded when the index folds case.
std::vector<uint8_t> normalizedForIndex(const ndx::KeyFileHeader &h, const char *word, std::size_t length) {
    std::vector<uint8_t> out(ndx::maxNormalizedLength(h.codepage, length) + 8);
    ndx::OutputArea area{out.data(), out.size()};
    const uint8_t flags = h.index_purpose == 2 ? ndx::normalize_flag::kWordType2 : ndx::normalize_flag::kWordType1;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t *>(word), length);
    if (ndx::normalizeText(h.codepage, bytes, flags, area) != ndx::RoutineResult::kOk) {
        ndx::fail(ndx::kNormalizationError, ndx::errcode::kKeyWordNormalize);
    }
    out.resize(area.length);
    if ((h.disable & 0x01) != 0) ndx::foldWordCase(out, h.char_width);
    return out;
}

// Runs a continuing call of an iterator: the status cleared, the work done
// inside the entry frame.
template <class Work>
void iteratorCall(const char *name, NDXStatus *gsp, Work &&work) {
    ndx::EntryFrame frame(name, gsp, ndx::TraceSwitch::kKeep);
    frame.run(work);
}

}  // namespace

extern "C" NDX_EXPORT void NDXgetKeyInfo(const char *idxname, const char *idxdir, NDXKeyInfo *kinfp,
                                         int32_t *number_of_documents, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXgetKeyInfo", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::string("idxname", idxname);
    ndx::trace::string("idxdir", idxdir);
    ndx::trace::pointer("kinfp", kinfp);
    frame.run([&] {
        if (idxname == nullptr || idxdir == nullptr || kinfp == nullptr || kinfp->pszWord == nullptr ||
            number_of_documents == nullptr) {
            ndx::fail(ndx::kParameterError, kKeyInfoArgument);
        }
        kinfp->lNumKeyRec = 0;
        checkName(idxname, kKeyInfoName);
        ndx::IndexReader reader = ndx::IndexReader::open(idxname, idxdir, ndx::kTextPart);
        const ndx::KeyFileHeader &h = reader.mainHalf().primary.header;
        if (kinfp->ucCodepage != h.codepage) ndx::fail(ndx::kCodepageError, kKeyInfoCodepage);
        const std::vector<uint8_t> word = normalizedForIndex(h, kinfp->pszWord, std::strlen(kinfp->pszWord));
        const ndx::KeyEstimate e = ndx::estimateDocuments(reader, word);
        kinfp->lNumKeyRec = e.windows;
        number_of_documents[0] = e.documents[0];
        number_of_documents[1] = e.documents[1];
    });
}

extern "C" NDX_EXPORT int32_t NDXkeyIteratorInit(const char *idxname, const char *idxdir, uint8_t part,
                                                 NDXKeyIterator **iterp, NDXStatus *gsp) {
    ndx::EntryFrame frame("NDXkeyIteratorInit", gsp, ndx::TraceSwitch::kRefresh);
    ndx::trace::string("idxname", idxname);
    ndx::trace::string("idxdir", idxdir);
    ndx::trace::param("part", &part, sizeof part);
    frame.run([&] {
        if (iterp == nullptr || idxname == nullptr || idxdir == nullptr) ndx::fail(ndx::kParameterError, kInitArgument);
        *iterp = nullptr;
        checkName(idxname, kInitName);
        if (part != 1 && part != 2) ndx::fail(ndx::kParameterError, ndx::errcode::kKeyIteratorPart);
        *iterp = new NDXKeyIterator{ndx::KeyIterator(idxname, idxdir, part == 1 ? ndx::kTextPart : ndx::kItemPart)};
    });
    return gsp->retcode;
}

extern "C" NDX_EXPORT int32_t NDXkeyIteratorTerm(NDXKeyIterator *iter, NDXStatus *gsp) {
    iteratorCall("NDXkeyIteratorTerm", gsp, [&] {
        require(iter, kTermHandle);
        delete iter;
    });
    return gsp->retcode;
}

extern "C" NDX_EXPORT int NDXkeyIterator_HasMoreKeys(NDXKeyIterator *iter, NDXStatus *gsp) {
    bool more = false;
    iteratorCall("NDXkeyIterator_HasMoreKeys", gsp, [&] {
        require(iter, kHasMoreKeysHandle);
        more = iter->keys.hasMoreKeys();
    });
    return more ? 1 : 0;
}

extern "C" NDX_EXPORT void NDXkeyIterator_GetNextKey(NDXKeyIterator *iter, NDXStatus *gsp) {
    iteratorCall("NDXkeyIterator_GetNextKey", gsp, [&] {
        require(iter, kNextKeyHandle);
        iter->keys.nextKey();
    });
}

extern "C" NDX_EXPORT void NDXkeyIterator_SearchKeyString(NDXKeyIterator *iter, const char *word, int32_t wordlen,
                                                          NDXStatus *gsp) {
    iteratorCall("NDXkeyIterator_SearchKeyString", gsp, [&] {
        require(iter, kSearchKeyHandle);
        require(word, kSearchKeyHandle);
        if (wordlen < 0) ndx::fail(ndx::kParameterError, kSearchKeyHandle);
        const ndx::KeyFileHeader &h = iter->keys.half().primary.header;
        iter->keys.seek(normalizedForIndex(h, word, static_cast<std::size_t>(wordlen)));
    });
}

extern "C" NDX_EXPORT void NDXkeyIterator_GetKeyString(NDXKeyIterator *iter, char *outp, int32_t size, int32_t *lenp,
                                                       NDXStatus *gsp) {
    iteratorCall("NDXkeyIterator_GetKeyString", gsp, [&] {
        require(iter, kKeyStringHandle);
        require(outp, kKeyStringHandle);
        require(lenp, kKeyStringHandle);
        const std::vector<uint8_t> text = iter->keys.keyText();
        ndx::OutputArea area{reinterpret_cast<uint8_t *>(outp), static_cast<std::size_t>(std::max(size, 0))};
        if (ndx::unnormalizeText(iter->keys.codepage(), text, 0, area) != ndx::RoutineResult::kOk) {
            ndx::fail(ndx::kNormalizationError, ndx::errcode::kKeyStringAreaFull);
        }
        *lenp = static_cast<int32_t>(area.length);
        if (area.length < area.capacity) outp[area.length] = '\0';
    });
}

extern "C" NDX_EXPORT void NDXkeyIterator_GetItemString(NDXKeyIterator *iter, char *outp, int32_t size, int32_t *lenp,
                                                        NDXStatus *gsp) {
    iteratorCall("NDXkeyIterator_GetItemString", gsp, [&] {
        require(iter, kItemHandle);
        require(outp, kItemHandle);
        require(lenp, kItemHandle);
        const std::vector<uint8_t> bytes = iter->keys.keyBytes();
        if (bytes.size() > static_cast<std::size_t>(std::max(size, 0))) {
            ndx::fail(ndx::kNormalizationError, ndx::errcode::kKeyStringAreaFull);
        }
        std::copy(bytes.begin(), bytes.end(), outp);
        *lenp = static_cast<int32_t>(bytes.size());
    });
}

extern "C" NDX_EXPORT void NDXkeyIterator_GetItem(NDXKeyIterator *iter, char *type, int32_t *item_number,
                                                  double *num_value, char *outp, int32_t size, int32_t *lenp,
                                                  NDXStatus *gsp) {
    iteratorCall("NDXkeyIterator_GetItem", gsp, [&] {
        require(iter, kItemHandle);
        for (const void *p : {static_cast<const void *>(type), static_cast<const void *>(item_number),
                              static_cast<const void *>(num_value), static_cast<const void *>(outp),
                              static_cast<const void *>(lenp)}) {
            require(p, kItemHandle);
        }
        std::fill_n(outp, std::max(size, 0), '\0');
        *lenp = 0;
        const ndx::ItemKey item = ndx::decodeItemKey(iter->keys.keyText(), iter->keys.half().primary.header.char_width);
        *type = item.numeric ? 'N' : 'C';
        *item_number = item.item_number;
        *num_value = item.number;
        if (item.numeric) return;
        ndx::OutputArea area{reinterpret_cast<uint8_t *>(outp), static_cast<std::size_t>(std::max(size, 0))};
        if (ndx::unnormalizeText(iter->keys.codepage(), item.value, 0, area) != ndx::RoutineResult::kOk) {
            ndx::fail(ndx::kNormalizationError, ndx::errcode::kKeyStringAreaFull);
        }
        *lenp = static_cast<int32_t>(area.length);
    });
}

extern "C" NDX_EXPORT int32_t NDXkeyIterator_GetDocumentCount(NDXKeyIterator *iter, NDXStatus *gsp) {
    int32_t count = 0;
    iteratorCall("NDXkeyIterator_GetDocumentCount", gsp, [&] {
        require(iter, kDocumentCountHandle);
        count = iter->keys.documentCount();
    });
    return count;
}

extern "C" NDX_EXPORT int32_t NDXkeyIterator_GetHitCount(NDXKeyIterator *iter, NDXStatus *gsp) {
    int32_t count = 0;
    iteratorCall("NDXkeyIterator_GetHitCount", gsp, [&] {
        require(iter, kHitCountHandle);
        count = iter->keys.hitCount();
    });
    return count;
}

extern "C" NDX_EXPORT void NDXposIteratorInit(NDXPosIterator **posp, NDXKeyIterator *iter, NDXStatus *gsp) {
    iteratorCall("NDXposIteratorInit", gsp, [&] {
        require(posp, kPosInitArgument);
        *posp = nullptr;
        require(iter, kPosInitArgument);
        *posp = new NDXPosIterator{ndx::PositionIterator(iter->keys)};
    });
}

extern "C" NDX_EXPORT void NDXposIteratorTerm(NDXPosIterator *pos, NDXStatus *gsp) {
    iteratorCall("NDXposIteratorTerm", gsp, [&] {
        require(pos, kPosTermHandle);
        delete pos;
    });
}

extern "C" NDX_EXPORT int NDXposIterator_HasMorePoss(NDXPosIterator *pos, NDXStatus *gsp) {
    bool more = false;
    iteratorCall("NDXposIterator_HasMorePoss", gsp, [&] {
        require(pos, kHasMorePossHandle);
        more = pos->postings.hasMore();
    });
    return more ? 1 : 0;
}

extern "C" NDX_EXPORT void NDXposIterator_GetNextPos(NDXPosIterator *pos, NDXStatus *gsp) {
    iteratorCall("NDXposIterator_GetNextPos", gsp, [&] {
        require(pos, kNextPosHandle);
        pos->postings.next();
    });
}

extern "C" NDX_EXPORT int32_t NDXposIterator_GetDocumentNumber(NDXPosIterator *pos, NDXStatus *gsp) {
    int32_t docno = -1;
    iteratorCall("NDXposIterator_GetDocumentNumber", gsp, [&] {
        require(pos, kDocumentNumberHandle);
        docno = pos->postings.documentNumber();
    });
    return docno;
}

extern "C" NDX_EXPORT int32_t NDXposIterator_GetDocumentPosition(NDXPosIterator *pos, NDXStatus *gsp) {
    int32_t position = -1;
    iteratorCall("NDXposIterator_GetDocumentPosition", gsp, [&] {
        require(pos, kDocumentPositionHandle);
        position = pos->postings.position();
    });
    return position;
}
