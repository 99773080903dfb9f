/*
 * Loads a result file of an earlier search into a HitList. The file must be a regular file; its
 * layout is told from the first four bytes (-1 opens a header, anything else starts plain 16-byte
 * records) and its size is checked against that layout. Every record is range-checked and gathered
 * per document in a map, which yields ascending document order whatever the order in the file.
 * backrefNamesOfQuery scans a query's bytes for the names of such files.
 */
#include "search/results/backref_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "frame/status.h"
#include "ndx_search.h"
#include "search/results/result_writer.h"
#include "search/search_errcodes.h"
#include "search/search_run_errcodes.h"

namespace ndx {

namespace {

constexpr int32_t kMaxDocno = 2147483646;
constexpr int32_t kMaxPosition = 1073741823;
constexpr std::size_t kReadBlock = 4096;

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens an earlier result for reading. Only a regular file is one: a FIFO
// would block the search until some writer came, and a device would read
// as endless or empty records. The file is opened without blocking and
// checked before anything is read.
File openResultFile(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) failFile(kOpenError, errcode::kSearchBackrefOpen, path, errno);
    struct stat st {};
    const bool unknown = ::fstat(fd, &st) != 0;
    // A failed fstat reports its own errno; a file that is not regular reports EINVAL.
    if (unknown || !S_ISREG(st.st_mode)) {
        const int err = unknown ? errno : EINVAL;
        ::close(fd);
        failFile(kOpenError, errcode::kSearchBackrefOpen, path, err);
    }
    // Until fdopen succeeds the descriptor has no owner and is closed by hand; after it, the FILE
    // holds it and FileCloser closes it.
    File file(::fdopen(fd, "rb"));
    if (!file) {
        const int err = errno;
        ::close(fd);
        failFile(kOpenError, errcode::kSearchBackrefOpen, path, err);
    }
    return file;
}

class BackrefReader {
public:
    explicit BackrefReader(const std::string &path) : path_(path), file_(openResultFile(path)) {}

    HitList read() {
        const int64_t size = fileSize();
        int32_t marker = 0;
        int64_t data_start = 0;
        uint8_t flags = 0;
        // A file under four bytes keeps marker 0 and is checked as plain: a size of 0 gives an
        // empty result, and 1 to 3 fail the size check.
        if (size >= 4) readExactly(&marker, 4);
        // A plain file cannot usefully begin with -1, as a first record with document number -1
        // fails the range check anyway.
        if (marker == -1) {
            uint8_t header[kResultHeaderSize];
            std::memcpy(header, &marker, 4);
            if (size < static_cast<int64_t>(kResultHeaderSize)) fail(kBackrefError, errcode::kBackrefRecordSize);
            readExactly(header + 4, kResultHeaderSize - 4);
            flags = header[12];
            data_start = static_cast<int64_t>(kResultHeaderSize);
        } else if (size % 16 != 0) {
            fail(kBackrefError, errcode::kBackrefPlainSize);
        }
        const bool docnos = marker == -1 && (flags & kResultFlagDocnos) != 0;
        const int64_t data = size - data_start;
        if (marker == -1 && data % (docnos ? 4 : 16) != 0) fail(kBackrefError, docnos ? errcode::kBackrefDocnoSize : errcode::kBackrefRecordSize);
        // For a plain file this rewinds to 0, so the four bytes read as a marker are read again as
        // the start of the first record.
        if (std::fseek(file_.get(), static_cast<long>(data_start), SEEK_SET) != 0) {
            failFile(kReadError, errcode::kSearchBackrefRead, path_, errno);
        }
        ascending_ = marker == -1 && (flags & kResultFlagAscending) != 0;
        readRecords(data, docnos ? 4 : 16);
        HitList out;
        for (const auto &[docno, occs] : docs_) out.addDocument(docno, occs);
        return out;
    }

private:
    int64_t fileSize() {
        if (std::fseek(file_.get(), 0, SEEK_END) != 0) failFile(kReadError, errcode::kSearchBackrefRead, path_, errno);
        const long size = std::ftell(file_.get());
        std::rewind(file_.get());
        return size;
    }

    void readExactly(void *out, std::size_t n) {
        if (std::fread(out, 1, n, file_.get()) != n) failFile(kReadError, errcode::kSearchBackrefRead, path_, errno);
    }

    // kReadBlock is a multiple of both record sizes and every block but the last is full, so no
    // record straddles two blocks.
    void readRecords(int64_t data, std::size_t record_size) {
        std::vector<uint8_t> block(kReadBlock);
        for (int64_t done = 0; done < data;) {
            const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(data - done, kReadBlock));
            readExactly(block.data(), n);
            for (std::size_t at = 0; at < n; at += record_size) take(block.data() + at, record_size);
            done += static_cast<int64_t>(n);
        }
    }

    void take(const uint8_t *raw, std::size_t record_size) {
        NDXOcc r{};
        if (record_size == 4) {
            std::memcpy(&r.docno, raw, 4);
            // A document-number record stands for one occurrence at position 1 with length 0.
            r.position = 1;
        } else {
            std::memcpy(&r, raw, sizeof r);
        }
        if (r.docno < 0 || r.docno > kMaxDocno || r.position < 1 || r.position > kMaxPosition) {
            fail(kBackrefContentError, errcode::kBackrefRecordRange);
        }
        // Compared with the previous record, equal numbers allowed; last_docno_ starts at -1 so
        // the first record always passes.
        if (ascending_ && r.docno < last_docno_) fail(kBackrefError, errcode::kBackrefNotAscending);
        // A document's records may be apart in a file in any document
        // order; its occurrences must still ascend.
        std::vector<Occurrence> &occs = docs_[r.docno];
        if (!occs.empty()) {
            const Occurrence &prev = occs.back();
            if (r.position < prev.position || (r.position == prev.position && r.length < prev.length)) {
                fail(kBackrefContentError, errcode::kBackrefRecordOrder);
            }
        }
        occs.push_back({r.position, r.length});
        last_docno_ = r.docno;
    }

    std::string path_;
    File file_;
    bool ascending_ = false;
    int32_t last_docno_ = -1;
    std::map<int32_t, std::vector<Occurrence>> docs_;
};

}  // namespace

HitList readBackrefFile(const std::string &path) { return BackrefReader(path).read(); }

std::vector<std::string> backrefNamesOfQuery(const char *query) {
    std::vector<std::string> names;
    if (query == nullptr) return names;
    // A double quote toggles the phrase state; an apostrophe outside a phrase opens a name closed
    // by the next apostrophe, and scanning resumes after it, so quotes inside a name are skipped.
    // For A 'x' "B 'y'" only x is taken; '' gives an empty name, and an unmatched apostrophe ends
    // the scan.
    bool in_phrase = false;
    for (const char *p = query; *p != '\0'; ++p) {
        if (*p == '"') in_phrase = !in_phrase;
        if (in_phrase || *p != '\'') continue;
        const char *close = std::strchr(p + 1, '\'');
        if (close == nullptr) break;
        names.emplace_back(p + 1, close);
        p = close;
    }
    return names;
}

}  // namespace ndx
