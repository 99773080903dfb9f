/*
 * Keeps a search result as a ResultHandle: NDXOcc records grouped by document, held in memory up
 * to a byte budget and written past it to a temporary work file. ResultHandleBuilder takes each
 * document's records through add. finish then closes the work file, drops the block index for
 * one-record-per-document results, and sorts the list of document numbers. openResult opens the
 * work file and sizes the read buffer before getResult or lookResultDoc read a result that has
 * records. closeResult drops both, and releaseResult deletes the handle and its work file.
 * doc_index holds the first record of every kDocumentsPerBlock-th document, so lookResultDoc loads
 * one block and walks its records.
 */
#include "search/results/result_handle.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "storage/temp_names.h"
#include "frame/status.h"
#include "search/search_errcodes.h"
#include "search/search_run_errcodes.h"

namespace ndx {

namespace {

constexpr int32_t kMinHandleMemory = 4096;
constexpr int32_t kFullFirstArray = 65552;  // bytes from which the array starts at 4096 records
constexpr std::size_t kLargeFirstCapacity = 4096;
constexpr std::size_t kRecordSize = sizeof(NDXOcc);

void requireNull(const void *p, int32_t errcode) {
    if (p != nullptr) fail(kReservedParamNotNull, errcode);
}
void requireHandle(const ResultHandle *h, int32_t errcode) {
    if (h == nullptr) fail(kHandleError, errcode);
}
void requireOpened(const ResultHandle *h, int32_t errcode) {
    // A result with no records may be read without being opened.
    if (!h->opened && h->total > 0) fail(kNotOpened, errcode);
}
[[noreturn]] void endOfResult() { fail(kEndOfResult, 0); }

// Records [first, first + count) of the result, from memory and from the
// work file past it.
void readRecords(ResultHandle &h, int32_t first, int32_t count, NDXOcc *out, int32_t errcode) {
    // The in-memory records are always the first inMemory() ones. For example, with inMemory 100,
    // first 95 and count 10, 5 records come from memory and 5 from the file at record 0.
    const int32_t from_memory = std::clamp(h.inMemory() - first, 0, count);
    if (from_memory > 0) std::copy_n(h.records.begin() + first, from_memory, out);
    const int32_t from_file = count - from_memory;
    if (from_file == 0) return;
    // The offset counts from the work file's start, which holds record inMemory(). Continuing the
    // example, (95 + 5 - 100)·size = 0.
    const int64_t offset = static_cast<int64_t>(first + from_memory - h.inMemory()) * static_cast<int64_t>(kRecordSize);
    if (h.work == nullptr || h.work->seek(offset, SegStream::Origin::kStart) != 0 ||
        h.work->read(out + from_memory, kRecordSize, static_cast<std::size_t>(from_file)) !=
            static_cast<std::size_t>(from_file)) {
        // A missing work file, a failed seek or a short read all report a read error naming the
        // work path.
        failFile(kReadError, errcode, h.work_path, h.work != nullptr ? h.work->error() : 0);
    }
}

int32_t blockCount(const ResultHandle &h) { return static_cast<int32_t>(h.doc_index.size()); }
int32_t blockFirstRecord(const ResultHandle &h, int32_t b) { return h.doc_index[static_cast<std::size_t>(b)]; }
int32_t blockEndRecord(const ResultHandle &h, int32_t b) {
    // The last block runs to the end of the result.
    return b + 1 < blockCount(h) ? blockFirstRecord(h, b + 1) : h.total;
}

// The first max_doc_records slots of read_buffer hold the copy handed to the caller, and the
// loaded block follows them. openResult sizes read_buffer for both.
NDXOcc *blockBuffer(ResultHandle &h) { return h.read_buffer.data() + h.max_doc_records; }

void loadBlock(ResultHandle &h, int32_t b) {
    if (h.block_number == b) return;
    // The block number is cleared during the read, so a failed read leaves no block marked as
    // loaded.
    h.block_number = -1;
    const int32_t first = blockFirstRecord(h, b);
    readRecords(h, first, blockEndRecord(h, b) - first, blockBuffer(h), errcode::kLookResultRead);
    h.block_number = b;
}

// The block holding record occ: the last one starting at or before it.
int32_t blockOfRecord(const ResultHandle &h, int32_t occ) {
    // If doc_index is [0, 40, 90], record 40 maps to block 1 and record 39 to block 0.
    const auto it = std::upper_bound(h.doc_index.begin(), h.doc_index.end(), occ);
    return static_cast<int32_t>(it - h.doc_index.begin()) - 1;
}

struct DocumentSpan {
    int32_t index;  // document index in the result
    int32_t first;  // its first record
    int32_t end;    // one past its last record
};

// Walks the loaded block b from its first record to the document wanted:
// by its index, or (doc_offset -1) the one holding record occ.
DocumentSpan findInBlock(ResultHandle &h, int32_t b, int32_t doc_offset, int32_t occ) {
    const int32_t first = blockFirstRecord(h, b);
    const int32_t end = blockEndRecord(h, b);
    const NDXOcc *recs = blockBuffer(h);
    // A block starts at document b·kDocumentsPerBlock, and d.index counts up from there.
    DocumentSpan d{b * kDocumentsPerBlock, first, first};
    for (;;) {
        d.end = d.first;
        while (d.end < end && recs[d.end - first].docno == recs[d.first - first].docno) ++d.end;
        // An empty run means the walk passed the block's end without finding the document.
        if (d.end == d.first) fail(kUnexpectedError, errcode::kResultBlockEmpty);
        const bool found = doc_offset >= 0 ? d.index == doc_offset : occ < d.end;
        if (found) return d;
        ++d.index;
        d.first = d.end;
    }
}

float scoreOf(const ResultHandle &h, int32_t doc) {
    // A result without scores reports 1.0 for every document.
    return h.scores.empty() ? 1.0f : h.scores[static_cast<std::size_t>(doc)];
}

// A result of one record per document: document index = record index.
int32_t lookSingleRecord(ResultHandle &h, int32_t doc_offset, NDXOcc **occ, int32_t *occnum, float *score) {
    // With doc_offset -1, reading continues from the record cursor.
    if (doc_offset != -1) h.occ_cursor = doc_offset;
    h.doc_cursor = h.occ_cursor;
    readRecords(h, h.occ_cursor, 1, h.read_buffer.data(), errcode::kLookResultRead);
    ++h.occ_cursor;
    *occ = h.read_buffer.data();
    *occnum = 1;
    if (score != nullptr) *score = scoreOf(h, h.doc_cursor);
    return h.doc_cursor;
}

}  // namespace

ResultHandle::~ResultHandle() {
    // The stream is closed before its file is removed.
    work.reset();
    if (!work_path.empty()) SegStream::remove(work_path);
}

ResultHandleBuilder::ResultHandleBuilder(const char *outdir, int32_t res_handle_memory) {
    // A null outdir leaves the builder unlimited, so roomFor always succeeds and nothing is
    // spilled.
    if (outdir == nullptr) return;
    outdir_ = outdir;
    limited_ = true;
    const int32_t memory = std::max(res_handle_memory, kMinHandleMemory);
    limit_ = static_cast<std::size_t>(memory) / kRecordSize;
    // A budget below 65552 bytes reserves all limit_ records at once. A larger one starts at 4096
    // records and doubles toward limit_ as needed.
    capacity_ = memory < kFullFirstArray ? limit_ : kLargeFirstCapacity;
    handle_->records.reserve(capacity_);
}

// An unfinished result takes its work file with it.
ResultHandleBuilder::~ResultHandleBuilder() { spill_.reset(); }

// Grows the room of the array, doubling without passing L, until count more
// records fit; false when they cannot fit within L.
bool ResultHandleBuilder::roomFor(std::size_t count) {
    const std::size_t need = handle_->records.size() + count;
    if (!limited_ || need <= capacity_) return true;
    // Growth is refused when the current capacity plus the new records exceeds limit_, and the
    // records are spilled instead.
    if (limit_ < capacity_ + count) return false;
    while (capacity_ < need) capacity_ = std::min(capacity_ * 2, limit_);
    handle_->records.reserve(capacity_);
    return true;
}

void ResultHandleBuilder::spill(std::span<const NDXOcc> records) {
    if (!spill_) {
        // The work file is created in outdir_ only on the first spill.
        TemporaryFile file = createTemporaryFile(outdir_, scratchSeed());
        handle_->work_path = file.path;
        spill_ = std::move(file.stream);
    }
    if (spill_->write(records.data(), kRecordSize, records.size()) != records.size()) {
        failFile(kWriteError, errcode::kSearchWorkFileWrite, handle_->work_path, spill_->error());
    }
}

void ResultHandleBuilder::add(std::span<const NDXOcc> records) {
    ResultHandle &h = *handle_;
    // The entry is taken before the document is added, so it is the index of the block's first
    // record.
    if (h.docs % kDocumentsPerBlock == 0) h.doc_index.push_back(h.total);
    // Once anything is spilled, every later document goes to the file too. This keeps the
    // in-memory records a prefix, which readRecords relies on.
    if (spill_ || !roomFor(records.size())) {
        spill(records);
    } else {
        h.records.insert(h.records.end(), records.begin(), records.end());
    }
    ++h.docs;
    h.total += static_cast<int32_t>(records.size());
    h.max_doc_records = std::max(h.max_doc_records, static_cast<int32_t>(records.size()));
    // records.front() requires each document to bring at least one record.
    h.sorted_docnos.push_back(records.front().docno);
}

void ResultHandleBuilder::expect(std::size_t count) {
    constexpr std::size_t kMaxExpectedRecords = std::size_t{1} << 22;
    if (limited_) return;
    // This only applies to unlimited builders, and the reservation is capped at 2^22 records.
    handle_->records.reserve(handle_->records.size() + std::min(count, kMaxExpectedRecords));
}

std::unique_ptr<ResultHandle> ResultHandleBuilder::finish() {
    if (spill_) {
        // Closing comes before the error check, so a failure while flushing is reported as a write
        // error.
        const int err = spill_->close();
        spill_.reset();
        if (err != 0) failFile(kWriteError, errcode::kSearchWorkFileWrite, handle_->work_path, err);
    }
    ResultHandle &h = *handle_;
    // The array is shrunk only when more than half of its capacity is unused.
    if (h.records.capacity() > 2 * h.records.size()) h.records.shrink_to_fit();
    // When each document has one record, the document index equals the record index and no block
    // index is needed.
    if (h.oneRecordPerDocument()) h.doc_index.clear();
    // Documents mostly come in ascending order already (all but ranked results).
    if (!std::is_sorted(h.sorted_docnos.begin(), h.sorted_docnos.end())) {
        std::sort(h.sorted_docnos.begin(), h.sorted_docnos.end());
    }
    return std::move(handle_);
}

void openResult(ResultHandle *h, const void *rsv_ptr) {
    requireNull(rsv_ptr, errcode::kOpenResultReserved);
    requireHandle(h, errcode::kOpenResultHandle);
    if (h->opened || h->work != nullptr) fail(kAlreadyOpened, errcode::kResultAlreadyOpened);
    h->occ_cursor = 0;
    h->doc_cursor = 0;
    // The work file is opened only when some records lie past memory.
    if (h->total > h->inMemory()) {
        int err = 0;
        h->work = SegStream::open(h->work_path, "rb", &err);
        if (h->work == nullptr) failFile(kOpenError, errcode::kResultWorkOpen, h->work_path, err);
    }
    int32_t block_span = 0;
    for (int32_t b = 0; b < blockCount(*h); ++b) {
        block_span = std::max(block_span, blockEndRecord(*h, b) - blockFirstRecord(*h, b));
    }
    try {
        h->read_buffer.assign(static_cast<std::size_t>(h->max_doc_records + block_span), NDXOcc{});
    } catch (const std::bad_alloc &) {
        // If the buffer cannot be allocated, the opened work file is dropped before the memory
        // error is reported.
        h->work.reset();
        fail(kMemoryError, errcode::kResultReadMemory);
    }
    h->block_number = -1;
    h->opened = true;
}

int32_t getResult(ResultHandle *h, int32_t occ_offset, int32_t occnum, NDXOcc *occ, const void *rsv1,
                  const void *rsv2) {
    requireNull(rsv1, errcode::kGetResultReserved);
    requireNull(rsv2, errcode::kGetResultReserved);
    requireHandle(h, errcode::kGetResultHandle);
    requireOpened(h, errcode::kGetResultNotOpened);
    if (occ_offset < -1) fail(kParameterError, errcode::kGetResultOffset);
    // An offset equal to total is allowed, which positions at the end. Anything larger ends the
    // result.
    if (occ_offset > h->total) endOfResult();
    // Reading records, or moving the record cursor, leaves the document cursor undefined (-1).
    if (occnum > 0 || (occ_offset != h->occ_cursor && occ_offset != -1)) h->doc_cursor = -1;
    if (occ_offset != -1) h->occ_cursor = occ_offset;
    // With occnum <= 0 the call only moves or reports the record cursor.
    if (occnum <= 0) return h->occ_cursor;
    const int32_t count = std::min(occnum, h->total - h->occ_cursor);
    readRecords(*h, h->occ_cursor, count, occ, errcode::kGetResultRead);
    h->occ_cursor += count;
    // A read that reaches the last record still fills occ, then reports end of result without
    // returning.
    if (h->occ_cursor >= h->total) endOfResult();
    return h->occ_cursor;
}

int32_t lookResultDoc(ResultHandle *h, int32_t doc_offset, NDXOcc **occ, int32_t *occnum, float *score,
                      const void *rsv1) {
    requireNull(rsv1, errcode::kLookResultReserved);
    requireHandle(h, errcode::kLookResultHandle);
    requireOpened(h, errcode::kLookResultNotOpened);
    if (occ == nullptr || occnum == nullptr) fail(kParameterError, errcode::kLookResultOutput);
    if (doc_offset < -1) fail(kParameterError, errcode::kLookResultOffset);
    *occ = nullptr;
    *occnum = 0;
    // The outputs are reset before any end check, so at the end callers see null, 0 and 1.0.
    if (score != nullptr) *score = 1.0f;
    if (doc_offset >= h->docs) endOfResult();
    if (doc_offset == -1 && h->occ_cursor >= h->total) {
        // Reading on past the last document sets the document cursor to docs before reporting the
        // end.
        h->doc_cursor = h->docs;
        endOfResult();
    }
    if (h->oneRecordPerDocument()) return lookSingleRecord(*h, doc_offset, occ, occnum, score);
    // The block comes from the document index, or, when reading on, from the current record.
    const int32_t b = doc_offset >= 0 ? doc_offset / kDocumentsPerBlock : blockOfRecord(*h, h->occ_cursor);
    loadBlock(*h, b);
    const DocumentSpan d = findInBlock(*h, b, doc_offset, h->occ_cursor);
    const int32_t count = d.end - d.first;
    // The document's records are copied to the buffer's front slots, which hold max_doc_records,
    // enough for any document.
    std::copy_n(blockBuffer(*h) + (d.first - blockFirstRecord(*h, b)), count, h->read_buffer.data());
    *occ = h->read_buffer.data();
    *occnum = count;
    if (score != nullptr) *score = scoreOf(*h, d.index);
    h->occ_cursor = d.end;
    // The return value is the index of the next document.
    h->doc_cursor = d.index + 1;
    return h->doc_cursor;
}

void closeResult(ResultHandle *h, const void *rsv_ptr) {
    requireNull(rsv_ptr, errcode::kCloseResultReserved);
    requireHandle(h, errcode::kCloseResultHandle);
    // doc_cursor is left unchanged here, and openResult resets both cursors.
    h->occ_cursor = 0;
    h->work.reset();
    h->read_buffer = {};
    h->block_number = -1;
    h->opened = false;
}

void releaseResult(ResultHandle *h) {
    if (h == nullptr) return;
    // owned deletes the handle on every path out, including a failed remove.
    std::unique_ptr<ResultHandle> owned(h);
    owned->work.reset();
    if (owned->work_path.empty()) return;
    const std::string path = owned->work_path;
    // The path is cleared before the remove, so the handle's destructor does not remove it again.
    owned->work_path.clear();
    const int err = SegStream::remove(path);
    if (err != 0) failFile(kDeleteError, errcode::kResultWorkRemove, path, err);
}

}  // namespace ndx
