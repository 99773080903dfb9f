#include "thesaurus/word_index.h"

#include <algorithm>

#include "indexing/build_handle.h"
#include "indexing/item_intake.h"
#include "frame/status.h"
#include "search/results/result_handle.h"
#include "ndx_storage.h"
#include "storage/maintenance.h"

namespace ndx::cnet {

namespace {

constexpr int16_t kWordItem = 1;
constexpr uint8_t kGramLength = 2;
constexpr uint8_t kItemPartOnly = 2;
constexpr uint8_t kOneCase = 1;
constexpr uint8_t kDeleteItemPart = NDX_DELETE_ITEM;
constexpr int32_t kIndexMissing = 20;

}  // namespace

WordIndexBuild::WordIndexBuild(const DictionaryPlace &place, int codepage) {
    NDXCreateParm parm{};
    parm.index_type = kGramLength;
    parm.codepage = static_cast<uint8_t>(codepage);
    parm.index_purpose = kItemPartOnly;
    parm.disable = kOneCase;
    // The compile reports its own progress; the build's log stays off.
    NDXSysParm sys{};
    sys.displaylog = 'N';
    const std::string &dir = place.firstDirectory();
    const BuildRequest request{place.name().c_str(), dir.c_str(), dir.c_str(), 'N', 'B', &parm, &sys};
    int32_t currmaxdoc = 0;
    handle_ = openBuild(request, &currmaxdoc);
}

WordIndexBuild::~WordIndexBuild() {
    if (handle_ != nullptr) cancelBuild(handle_);
}

void WordIndexBuild::addWord(int32_t number, std::span<const uint8_t> display) {
    NDXItem item{};
    item.item_number = kWordItem;
    item.item_type = 'C';
    item.char_ptr = reinterpret_cast<const char *>(display.data());
    item.char_len = static_cast<int16_t>(display.size());
    ItemInput in;
    in.docno = number;
    in.item_num = 1;
    in.items = &item;
    addItems(itemPartOf(*handle_), in);
}

void WordIndexBuild::last() { lastBuild(*handle_); }

void WordIndexBuild::commit() {
    BuildHandle *handle = handle_;
    handle_ = nullptr;
    termBuild(handle, 'G');
}

std::vector<uint32_t> findWords(SearchHandle &handle, const DictionaryPlace &place, int codepage,
                                const WordQuery &query) {
    NDXItemCond item{};
    item.item_number = kWordItem;
    item.item_type = NDX_ITEM_CHAR;
    item.char_ptr = reinterpret_cast<const char *>(query.word.data());
    item.char_len = static_cast<int16_t>(query.word.size());
    item.char_mask[0] = query.mask[0];
    item.char_mask[1] = query.mask[1];
    item.char_precision = static_cast<int16_t>(query.precision);
    item.char_casesens = 'N';
    NDXSearchCond cond{};
    cond.codepage = static_cast<uint8_t>(codepage);
    cond.cond_type = NDX_COND_ITEM;
    cond.item_num = 1;
    cond.item = &item;
    cond.item_order = "1";
    NDXResult resp{};
    resp.res_type = NDX_RESULT_HANDLE;
    resp.res_dataform = 1;
    SearchNotes notes;
    const std::string &dir = place.firstDirectory();
    searchIndex(&handle, {place.name().c_str(), dir.c_str(), nullptr, nullptr, nullptr, nullptr}, cond, &resp,
                notes);
    std::unique_ptr<ResultHandle> result(static_cast<ResultHandle *>(resp.res_handle));
    std::vector<uint32_t> numbers;
    if (result == nullptr) return numbers;
    for (const NDXOcc &occ : result->records) numbers.push_back(static_cast<uint32_t>(occ.docno));
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

void deleteWordIndex(const DictionaryPlace &place) {
    try {
        deleteIndex(kDeleteItemPart, place.name().c_str(), place.firstDirectory().c_str());
    } catch (const CNdxException &e) {
        if (e.status().retcode != kIndexMissing) throw;
    }
}

}  // namespace ndx::cnet
