/*
 * Takes each document's records from the search, counts documents and occurrences, tracks whether
 * document numbers ascend, and sends the records to one sink picked by result type: a handle
 * builder (type 2), a file opened at construction (types 1 and 4), or none. A type-4 file first
 * gets a placeholder header, which finish rewrites at offset 0; finish comes last: it closes the
 * file, hands over the handle and fills resp.
 */
#include "search/results/result_writer.h"

#include <cerrno>
#include <cstring>

#include "frame/status.h"
#include "search/search_run_errcodes.h"

namespace ndx {

namespace {
}  // namespace

ResultWriter::ResultWriter(const NDXResult &resp, const char *outdir)
    : type_(resp.res_type), dataform_(resp.res_dataform), path_(resp.res_fname) {
    if (type_ == NDX_RESULT_HANDLE) handle_ = std::make_unique<ResultHandleBuilder>(outdir, resp.res_handle_memory);
    if (type_ != NDX_RESULT_FILE && type_ != NDX_RESULT_FILE_HEADER) return;
    file_ = std::fopen(path_.c_str(), "wb+");
    if (file_ == nullptr) failFile(kOpenError, errcode::kResultFile, path_, errno);
    // The placeholder has counts 0 and flag 0x40 whatever the data form; finish overwrites it.
    if (type_ == NDX_RESULT_FILE_HEADER) writeHeader(-1, 0, kResultFlagDocnos);
}

ResultWriter::~ResultWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

void ResultWriter::write(const void *data, std::size_t size) {
    // fwrite returns 0 when size is 0, so an empty write is skipped rather than taken for a
    // failure.
    if (size != 0 && std::fwrite(data, size, 1, file_) != 1) {
        failFile(kWriteError, errcode::kSearchResultWrite, path_, errno);
    }
}

// At creation (docs -1) the counts are 0 and the marker stands alone.
void ResultWriter::writeHeader(int32_t docs, int32_t occs, uint8_t flags) {
    uint8_t header[kResultHeaderSize] = {};
    const int32_t marker = -1;
    const int32_t counts[2] = {docs < 0 ? 0 : docs, occs};
    std::memcpy(header, &marker, 4);
    std::memcpy(header + 4, counts, 8);
    header[12] = flags;
    // Back to offset 0, so the rewrite in finish lands on the placeholder after all records.
    if (std::fseek(file_, 0, SEEK_SET) != 0) failFile(kWriteError, errcode::kSearchResultWrite, path_, errno);
    write(header, sizeof header);
}

void ResultWriter::add(std::span<const NDXOcc> records) {
    // An empty document is neither counted nor given a score.
    if (records.empty()) return;
    const int32_t docno = records.front().docno;
    count(docno, records.size());
    if (handle_) {
        handle_->add(records);
    } else if (file_ != nullptr && type_ == NDX_RESULT_FILE_HEADER && dataform_ == 2) {
        write(&docno, sizeof docno);
    } else if (file_ != nullptr) {
        write(records.data(), records.size_bytes());
    }
}

void ResultWriter::addRanked(std::span<const NDXOcc> records, float score) {
    add(records);
    if (handle_ && !records.empty()) handle_->addScore(score);
}

void ResultWriter::count(int32_t docno, std::size_t records) {
    // A docno below the last clears the order flag for good, while an equal one keeps it: 3, 5, 4
    // clears it at 4.
    if (docno < last_doc_) ascending_ = false;
    last_doc_ = docno;
    ++docs_;
    occs_ += static_cast<int32_t>(records);
}

void ResultWriter::expect(std::size_t count) {
    if (handle_) handle_->expect(count);
}

void ResultWriter::finish(NDXResult &resp) {
    const uint8_t order = ascending_ ? kResultFlagAscending : 0;
    if (file_ != nullptr) {
        if (type_ == NDX_RESULT_FILE_HEADER) {
            const uint8_t form = dataform_ == 2 ? kResultFlagDocnos : 0;
            writeHeader(docs_, occs_, static_cast<uint8_t>(order | form));
        }
        const int rc = std::fclose(file_);
        // Cleared before the check, so the destructor never closes the file a second time.
        file_ = nullptr;
        if (rc != 0) failFile(kWriteError, errcode::kSearchResultWrite, path_, errno);
    }
    if (handle_) resp.res_handle = handle_->finish().release();
    resp.result_docnum = docs_;
    resp.result_occnum = occs_;
    // Only bit 0x80 of the caller's flags is replaced.
    resp.res_flags = static_cast<uint8_t>((resp.res_flags & 0x7F) | order);
}

}  // namespace ndx
