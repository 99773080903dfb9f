#include "storage/index_verify.h"

#include "storage/switch_record.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "frame/status.h"
#include "frame/trace.h"
#include "storage/deletion_list.h"
#include "storage/index_reader.h"
#include "storage/posting_codec.h"
#include "storage/storage_errcodes.h"
#include "storage/switch_record.h"

namespace ndx {

namespace {

constexpr int32_t kBasicInfoDiffers = 433;
constexpr int32_t kOutputOpen = 438;
constexpr int32_t kDocTableLength = 440;
constexpr int32_t kDocTableContent = 441;
constexpr int32_t kRecordsEnd = 442;
constexpr int32_t kUnknownDocument = 443;
constexpr int32_t kPositionOutside = 444;
constexpr int32_t kKeyLastDocument = 445;
constexpr int32_t kOutputWrite = 446;
constexpr int32_t kTableLastDocument = 447;
constexpr int32_t kPostingBeyondLast = 448;
constexpr int32_t kEntryPositions = 449;
constexpr int32_t kDocumentCount = 450;
constexpr int32_t kKeyCounts = 458;
constexpr int32_t kDocumentEndsMissing = 461;
constexpr int32_t kKeyDocumentCount = 465;

// The X-index checks of the main and of the supplementary half.
struct XIndexCodes {
    int32_t missing;     // no X-index, but word keys it should cover
    int32_t counts;      // its word counts differ from the primary pair's
    int32_t word_key;    // a posting names no word-key record
};
constexpr XIndexCodes kMainXIndexCodes{430, 431, 432};
constexpr XIndexCodes kSuppXIndexCodes{435, 436, 437};

[[noreturn]] void damaged(int32_t code) { fail(kIntegrityLost, code); }

// The step messages and the key percentage on standard output.
class Display {
public:
    explicit Display(char mode) : on_(mode == 'D') {}

    void step(const char *message) const {
        if (!on_) return;
        char stamp[64];
        const std::time_t now = std::time(nullptr);
        std::strftime(stamp, sizeof stamp, "%a %b %d %H:%M:%S %Y", std::localtime(&now));
        std::printf("\n%s %s", stamp, message);
        std::fflush(stdout);
    }
    void startKeys(int64_t total) {
        one_percent_ = std::max<int64_t>(1, total / 100);
        shown_ = -1;
    }
    void keysDone(int64_t done) {
        if (!on_) return;
        const long percent = static_cast<long>(std::min<int64_t>(99, done / one_percent_));
        if (percent == shown_) return;
        shown_ = percent;
        std::printf("          %3ld%% \r", percent);
        std::fflush(stdout);
    }
    void endKeys() const {
        if (!on_) return;
        std::printf("          100%s", "%");
        std::fflush(stdout);
    }

private:
    bool on_;
    int64_t one_percent_ = 1;
    long shown_ = -1;
};

// The file of live document numbers, or nothing when no name is given.
class NumberFile {
public:
    NumberFile(const std::string &path, bool append) : path_(path) {
        if (path.empty()) return;
        file_.reset(std::fopen(path.c_str(), append ? "ab" : "wb"));
        if (!file_) failFile(kOpenError, kOutputOpen, path, errno);
    }
    void write(int32_t docno) {
        if (file_ && std::fwrite(&docno, sizeof docno, 1, file_.get()) != 1) failFile(kWriteError, kOutputWrite, path_, errno);
    }
    void close() {
        if (file_ && std::fclose(file_.release()) != 0) failFile(kWriteError, kOutputWrite, path_, errno);
    }

private:
    struct Closer {
        void operator()(std::FILE *f) const { std::fclose(f); }
    };
    std::string path_;
    std::unique_ptr<std::FILE, Closer> file_;
};

OpenPair openVerifiedPair(FileSet fs) {
    OpenPair pair = openPair(std::move(fs));
    pair.keys.checkSize(pair.header);
    return pair;
}

// Calls visit for every key of the pair's groups in record order; keys of a
// group must ascend. Records that end before the header's counts are 442.
void walkKeys(OpenPair &pair, Display &display, const std::function<void(const Key &)> &visit) {
    const KeyFileLayout layout = layoutOf(pair.header, pair.keys.headerPosition(), pair.fs.pair);
    const int64_t end = pair.fs.pair == kPrimaryPair ? layout.v_end : layout.f_end;
    display.startKeys(end);
    std::optional<Key> previous;
    for (int64_t at = 0; at < end;) {
        Key key;
        try {
            key = pair.keys.readKey(pair.header, at == 0 ? 0 : KeyFile::kNextRecord);
        } catch (const CNdxException &e) {
            if (e.status().retcode == kUnexpectedEof) damaged(kRecordsEnd);
            throw;
        }
        if (previous && previous->head.kind == key.head.kind && compareKeys(*previous, key) >= 0) {
            damaged(errcode::kVerifyKeyOrder);
        }
        visit(key);
        at += static_cast<int64_t>(key.recordCount());
        display.keysDone(at);
        previous = std::move(key);
    }
    display.endKeys();
}

// The posting data of a key record, read into buffer (kept by the caller
// for the next key). A range in the sequential posting file is checked
// against the file; the posting store checks its own slices and trees as
// it reads them.
std::span<const uint8_t> checkedPostings(OpenPair &pair, const KeyRecord &head, std::vector<uint8_t> &buffer) {
    if (pair.postings) {
        const uint64_t end = head.postingOffset() + head.posting_length;
        if (end > static_cast<uint64_t>(pair.postings->size())) damaged(errcode::kVerifyPostingRange);
    }
    if (pair.blocks) {
        buffer = pair.blocks->read(head);
        return buffer;
    }
    return pair.postings->readInto(head, buffer);
}

bool holdsPostings(const KeyRecord &head) { return (head.posting_flags & kNoPostings) == 0 && head.posting_length != 0; }

// The documents of a posting range: each chunk's document number and the
// count and bounds of its positions, decoded in one pass into chunks (kept
// by the caller for the next range). A range that fails to decode has its
// chunks before the damage visited first, so that a finding there is
// reported before the damage.
template <class Visit>
void forEachChunk(std::span<const uint8_t> data, std::vector<posting::ChunkSummary> &chunks, Visit visit) {
    std::exception_ptr damage;
    try {
        posting::summarizeChunks(data, chunks);
    } catch (const CNdxException &) {
        damage = std::current_exception();
    }
    for (const posting::ChunkSummary &c : chunks) visit(c.docno, c.positions);
    if (damage) std::rethrow_exception(damage);
}

// The position count of each document of the table, found by number: in
// an array indexed by the number when the numbers lie close together (the
// usual case: one lookup per chunk), else by bisection of the table.
class PositionLimits {
public:
    explicit PositionLimits(const std::vector<DocTableEntry> &table) : table_(table) {
        if (table.empty()) return;
        first_ = table.front().docno;
        const auto range = static_cast<std::size_t>(int64_t{table.back().docno} - first_) + 1;
        if (range > 4 * table.size() + kDenseSlack) return;
        by_number_.assign(range, kAbsent);
        for (const DocTableEntry &e : table) by_number_[static_cast<std::size_t>(e.docno - first_)] = e.values[1];
    }

    // The position count of document docno; 443 when the table lacks it.
    int32_t of(int32_t docno) const {
        if (by_number_.empty()) return bisect(docno);
        const int64_t at = int64_t{docno} - first_;
        const int32_t count = at < 0 || at >= static_cast<int64_t>(by_number_.size())
                                  ? kAbsent
                                  : by_number_[static_cast<std::size_t>(at)];
        if (count == kAbsent) damaged(kUnknownDocument);
        return count;
    }

private:
    static constexpr int32_t kAbsent = -1;  // table counts are never negative (449)
    static constexpr std::size_t kDenseSlack = 65536;

    int32_t bisect(int32_t docno) const {
        const auto e = std::lower_bound(table_.begin(), table_.end(), docno,
                                        [](const DocTableEntry &d, int32_t n) { return d.docno < n; });
        if (e == table_.end() || e->docno != docno) damaged(kUnknownDocument);
        return e->values[1];
    }

    const std::vector<DocTableEntry> &table_;
    int32_t first_ = 0;
    std::vector<int32_t> by_number_;
};

// One primary pair: its document table and every key and posting.
class PrimaryVerifier {
public:
    PrimaryVerifier(OpenPair &pair, Display &display) : pair_(pair), h_(pair.header), display_(display) {}

    void verify() {
        readDocumentTable();
        limits_.emplace(table_);
        checkDocumentEnds();
        KeyCounts counts;
        walkKeys(pair_, display_, [&](const Key &key) {
            counts.count(h_, key.head);
            checkKey(key.head, false);
        });
        for (const KeyRecord &slot : h_.slots) {
            if (holdsPostings(slot)) checkKey(slot, true);
        }
        counts.compare(h_);
        if (highest_seen_ > h_.highest_docno) damaged(kPostingBeyondLast);
    }

    const std::vector<DocTableEntry> &documents() const { return table_; }

private:
    struct KeyCounts {
        int32_t d = 0, f = 0, v = 0, x_passed = 0;
        void count(const KeyFileHeader &h, const KeyRecord &head) {
            if (head.kind == kind::kField) ++d;
            if (head.kind == kind::kGram) ++f;
            if (head.kind != kind::kWord) return;
            ++v;
            if (passesXIndexTest(h, head)) ++x_passed;
        }
        void compare(const KeyFileHeader &h) const {
            if (d != h.d_key_count || d + f != h.fd_key_count || v != h.v_key_count || x_passed != h.x_passed_count) {
                damaged(kKeyCounts);
            }
        }
    };

    void readDocumentTable() {
        table_ = pair_.keys.readDocumentTable(h_);
        if (static_cast<int64_t>(table_.size()) != h_.doc_table_count) damaged(kDocTableLength);
        for (std::size_t i = 0; i < table_.size(); ++i) {
            if (table_[i].docno < 0 || (i > 0 && table_[i].docno <= table_[i - 1].docno)) damaged(kDocTableContent);
            if (table_[i].values[0] != 0 || table_[i].values[1] < 0) damaged(kEntryPositions);
        }
        if (static_cast<int64_t>(table_.size()) != h_.doc_count) damaged(kDocumentCount);
        if (!table_.empty() && table_.back().docno != h_.highest_docno) damaged(kTableLastDocument);
    }

    // The document table repeats the document-end postings: per document
    // its number and its last position.
    void checkDocumentEnds() {
        const KeyRecord &ends = h_.slots[kDocumentEndSlot];
        if (!holdsPostings(ends)) {
            if (!table_.empty()) damaged(kDocumentEndsMissing);
            return;
        }
        std::size_t i = 0;
        const auto ends_data = checkedPostings(pair_, ends, postings_);
        forEachChunk(ends_data, chunks_, [&](int32_t docno, const posting::PositionSummary &positions) {
            const int32_t count = static_cast<int32_t>(positions.last);
            if (i >= table_.size() || table_[i].docno != docno || table_[i].values[1] != count) {
                damaged(kDocTableContent);
            }
            ++i;
        });
        if (i != table_.size()) damaged(kDocTableContent);
    }

    // A key's postings: documents of the table, positions inside them, and
    // the key record's last document and (for keys, not separator slots)
    // document count. Unit marks (separator slots) and field boundaries
    // may stand one past a document's last position: a sentence that ends
    // with '?' or '!' at the end of the text, a field that closes there.
    void checkKey(const KeyRecord &head, bool slot) {
        if (!holdsPostings(head)) return;
        const uint32_t past_end = slot || head.kind == kind::kField ? 1 : 0;
        int32_t documents = 0;
        int32_t last = -1;
        const auto data = checkedPostings(pair_, head, postings_);
        forEachChunk(data, chunks_, [&](int32_t docno, const posting::PositionSummary &positions) {
            const uint32_t limit = static_cast<uint32_t>(limits_->of(docno)) + past_end;
            if (positions.count != 0 && (positions.first < 1 || positions.last > limit)) damaged(kPositionOutside);
            if (docno != last) ++documents;
            last = docno;
        });
        if (last != head.last_docno) damaged(kKeyLastDocument);
        if (!slot && documents != head.doc_count) damaged(kKeyDocumentCount);
        highest_seen_ = std::max(highest_seen_, last);
    }

    OpenPair &pair_;
    const KeyFileHeader &h_;
    Display &display_;
    std::vector<DocTableEntry> table_;
    std::optional<PositionLimits> limits_;
    std::vector<uint8_t> postings_;
    std::vector<posting::ChunkSummary> chunks_;
    int32_t highest_seen_ = -1;
};

// The X-index pair of a half, or the proof that it needs none.
void verifyXIndex(const FileSet &primary_fs, const KeyFileHeader &primary, Display &display, const XIndexCodes &codes) {
    FileSet fs = primary_fs;
    fs.pair = kXIndexPair;
    fs.storage_flags = 0;
    if (!fileExists(fs, selector::kKeyFile)) {
        if (primary.v_key_count != primary.x_passed_count) damaged(codes.missing);
        return;
    }
    OpenPair pair = openVerifiedPair(fs);
    const KeyFileHeader &h = pair.header;
    if (h.v_key_count != primary.v_key_count || h.v_record_count != primary.v_record_count) damaged(codes.counts);
    display.step("Verify primary X-index...\n");
    std::vector<uint8_t> postings;
    std::vector<posting::ChunkSummary> chunks;
    walkKeys(pair, display, [&](const Key &key) {
        if (!holdsPostings(key.head)) return;
        const auto data = checkedPostings(pair, key.head, postings);
        forEachChunk(data, chunks, [&](int32_t word_key, const posting::PositionSummary &) {
            if (word_key >= primary.v_record_count) damaged(codes.word_key);
        });
    });
}

// Writes the half's live documents (those not in its deletion list, list:
// absent when the version has none) and returns their range.
LiveRange writeLiveDocuments(std::optional<FileSet> list, const std::vector<DocTableEntry> &table, NumberFile &out) {
    const DeletionList deleted = list ? loadDeletionList(*list) : DeletionList{};
    LiveRange range;
    for (const DocTableEntry &e : table) {
        if (deleted.contains(e.docno)) continue;
        out.write(e.docno);
        if (range.count == 0) range.first = e.docno;
        range.last = e.docno;
        ++range.count;
    }
    return range;
}

struct HalfResult {
    LiveRange live;
    KeyFileHeader header;
};

HalfResult verifyHalf(FileSet fs, std::optional<FileSet> list, const std::string &outfn, bool append,
                      Display &display, const XIndexCodes &codes, const KeyFileHeader *main_header) {
    NumberFile out(outfn, append);
    OpenPair pair = openVerifiedPair(fs);
    if (main_header != nullptr && (pair.header.gram_length != main_header->gram_length ||
                                   pair.header.effectiveXgramLength() != main_header->effectiveXgramLength() ||
                                   pair.header.char_width != main_header->char_width)) {
        fail(kBasicInfoMismatch, kBasicInfoDiffers);
    }
    PrimaryVerifier primary(pair, display);
    primary.verify();
    verifyXIndex(fs, pair.header, display, codes);
    const LiveRange live = writeLiveDocuments(std::move(list), primary.documents(), out);
    out.close();
    return {live, pair.header};
}

}  // namespace

VerifyOutcome verifyIndex(const std::string &idxname, const std::string &idxdir, const std::string &outfn,
                          char display_mode, const IndexPart &part) {
    trace::title("NDXcheckDocno start");
    trace::string("idxname", idxname.c_str());
    trace::string("idxdir", idxdir.c_str());
    trace::string("outfn", outfn.c_str());
    trace::param("logdisp", &display_mode, sizeof display_mode);
    Display display(display_mode);
    // The version searches see: a switch cut short is read through its
    // record, as a reader does.
    const PartVersion version = currentVersion(idxname, idxdir, part);
    auto listOf = [&](bool supplementary) -> std::optional<FileSet> {
        if (!version.deletions) return std::nullopt;
        return makeFileSet(idxname, idxdir, *version.deletions + (supplementary ? 1 : 0), kPrimaryPair, part);
    };
    if (!version.main) fail(kIndexMissing, errcode::kVerifyIndexMissing);
    FileSet main = makeFileSet(idxname, idxdir, *version.main, kPrimaryPair, part);
    if (!fileExists(main, selector::kKeyFile)) fail(kIndexMissing, errcode::kVerifyIndexMissing);
    VerifyOutcome outcome;
    display.step("Verify primary index...\n");
    const HalfResult main_half = verifyHalf(main, listOf(false), outfn, false, display, kMainXIndexCodes, nullptr);
    outcome.main = main_half.live;
    if (version.supp) {
        FileSet supp = makeFileSet(idxname, idxdir, *version.supp, kPrimaryPair, part);
        if (fileExists(supp, selector::kKeyFile)) {
            trace::title("DELTA CHECK");
            display.step("Verify secondary index...\n");
            outcome.supplementary =
                verifyHalf(supp, listOf(true), outfn, true, display, kSuppXIndexCodes, &main_half.header).live;
        }
    }
    display.step("End\n");
    trace::title("NDXcheckDocno end");
    return outcome;
}

}  // namespace ndx
