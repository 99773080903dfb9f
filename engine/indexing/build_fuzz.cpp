// Runs fuzzed builds through the exported build calls and reads the result
// back through the storage readers. The input chooses the create
// parameters (code page, gram lengths, purpose, case and sentence bits, word
// rule), a small pool and whether flushes run on a second thread or on
// the calling thread alone, and then up to three builds of one index: a new one
// and extensions, batch or online, each a sequence of documents (fuzzed
// bytes in the index's code page, continued pieces, replacements), item
// documents (numeric and character items) and deletions, ended by a commit
// or a cancel. After every build the index is opened and checked:
//   - every key of every pair decodes, keys ascend within their group;
//   - postings ascend by document, positions do not decrease within one;
//   - a key record's last document and document count match its postings;
//   - every posted document is one the builds were given;
//   - the X-index names only word-key records of its primary pair.
// A build call may refuse its input with a documented return code (the
// build is then cancelled); an internal error (16, 17) or a failed check
// is a finding.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "indexing/build_params.h"
#include "frame/status.h"
#include "ndx_build.h"
#include "storage/index_reader.h"
#include "storage/posting_codec.h"

namespace {

constexpr int kMaxBuilds = 3;
constexpr int kMaxOperations = 10;
constexpr std::size_t kMaxText = 160;

std::string makeScratch() {
    // In memory when the machine offers it: commits sync their files.
    for (const char *base : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(base) + "/ndxbuildfuzz.XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) return pattern;
    }
    abort();
}

// Kept for the whole run (never destroyed) and removed at exit.
const std::string &scratch() {
    static const std::string *dir = [] {
        const auto *made = new std::string(makeScratch());
        std::atexit([] { std::filesystem::remove_all(scratch()); });
        return made;
    }();
    return *dir;
}

// Takes bytes from the front of the input. Once it is used up, a generator
// seeded by the input goes on: choices come from it, and texts are made of
// short words, blanks and sentence ends, so that even a short input builds
// documents large enough to flush and merge.
struct Input {
    Input(const uint8_t *d, std::size_t n) : data(d), size(n), generator(seedOf(d, n)) {}

    uint8_t byte() {
        if (size == 0) return static_cast<uint8_t>(generator() >> 8);
        --size;
        return *data++;
    }
    std::string text(std::size_t n) {
        const std::size_t taken = std::min(n, size);
        std::string s(reinterpret_cast<const char *>(data), taken);
        data += taken;
        size -= taken;
        static constexpr char kLetters[] = "abcdefghijklmnop   ..!?,ABC";
        while (s.size() < n) s += kLetters[generator() % (sizeof kLetters - 1)];
        return s;
    }

private:
    static uint32_t seedOf(const uint8_t *d, std::size_t n) {
        uint32_t seed = static_cast<uint32_t>(n) + 1;
        for (std::size_t i = 0; i < n; ++i) seed = seed * 31 + d[i];
        return seed;
    }

    const uint8_t *data;
    std::size_t size;
    std::minstd_rand generator;
};

void check(bool ok) {
    if (!ok) abort();
}

// Internal errors and integrity losses are findings; every other return
// code is a refusal of the input.
bool succeeded(const NDXStatus &st) {
    check(st.retcode != ndx::kUnexpectedError && st.retcode != ndx::kIntegrityLost);
    return st.retcode == 0;
}

struct Build {
    Input &in;
    const std::string &out;
    const std::string &work;
    const NDXCreateParm &parm;
    const NDXSysParm &sys;
    std::set<int32_t> &given;  // every document number handed to a build
    int32_t next_docno = 0;

    void *open(char operation, char batchonline) {
        void *h = nullptr;
        int32_t currmax = 0;
        NDXStatus st{};
        NDXcreateIndexInit(&h, "ix", out.c_str(), work.c_str(), operation, batchonline, &parm, &sys, &currmax, &st);
        if (!succeeded(st)) return nullptr;
        check(h != nullptr);
        next_docno = std::max(next_docno, currmax + 1);
        return h;
    }

    // One document of fuzzed text, sometimes in two pieces.
    bool document(void *h) {
        const uint8_t b = in.byte();
        const int32_t docno = next_docno + (b & 3);
        NDXDocInfo info{};
        info.usDocType = (b & 0x80) != 0 && !given.empty() ? NDX_DOC_REPLACEMENT : NDX_DOC_NEW;
        int32_t start = 0;
        const int pieces = (b & 0x40) != 0 ? 2 : 1;
        for (int p = 0; p < pieces; ++p) {
            const std::string text = in.text(in.byte() % kMaxText);
            NDXStatus st{};
            NDXcreateIndexOneDocExt(h, text.data(), static_cast<int32_t>(text.size()), docno, &start, nullptr, &info, &st);
            given.insert(docno);
            if (!succeeded(st)) return false;
        }
        next_docno = docno + 1;
        return true;
    }

    bool items(void *h) {
        const uint8_t b = in.byte();
        const int count = b % 5;
        std::vector<NDXItem> items(static_cast<std::size_t>(count));
        std::vector<std::string> data(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            NDXItem &item = items[i];
            const uint8_t k = in.byte();
            item.item_number = static_cast<int16_t>(1 + k % 6);
            item.item_type = (k & 0x80) != 0 ? 'N' : 'C';
            if (item.item_type == 'N') {
                int64_t bits = 0;
                for (int j = 0; j < 8; ++j) bits = bits << 8 | in.byte();
                std::memcpy(&item.num_value, &bits, sizeof bits);
            } else {
                data[i] = in.text(in.byte() % 40);
                item.char_ptr = data[i].data();
                item.char_len = static_cast<int16_t>(data[i].size());
            }
        }
        const int32_t docno = next_docno + (b >> 6);
        NDXStatus st{};
        NDXcreateItemIndexOneDoc(h, docno, count, items.empty() ? nullptr : items.data(), &st);
        given.insert(docno);
        next_docno = docno + 1;
        return succeeded(st);
    }

    bool deletion(void *h) {
        if (given.empty()) return true;
        auto it = given.begin();
        std::advance(it, in.byte() % given.size());
        const int32_t docno = *it;
        NDXStatus st{};
        NDXdeleteDocs(h, 1, &docno, 0, &st);
        return succeeded(st);
    }

    // Runs one build; true when it was committed.
    bool run(char operation) {
        const uint8_t mode = in.byte();
        void *h = open(operation, (mode & 1) != 0 ? 'O' : 'B');
        if (h == nullptr) return false;
        const int operations = in.byte() % kMaxOperations;
        const bool text = (parm.index_purpose & 1) != 0;
        const bool item = (parm.index_purpose & 2) != 0;
        for (int i = 0; i < operations; ++i) {
            const uint8_t op = in.byte() % 8;
            const bool ok = op < 5 ? (text ? document(h) : item ? items(h) : true)
                            : op < 7 ? (item ? items(h) : document(h))
                                     : deletion(h);
            if (!ok) return false;  // a refused call has cancelled the build
        }
        NDXStatus st{};
        NDXcreateIndexLast(h, &st);
        if (!succeeded(st)) return false;
        const bool commit = (mode & 2) == 0;
        NDXcreateIndexTerm(h, commit ? 'G' : 'C', &st);
        return succeeded(st) && commit;
    }
};

// Every key of a pair in file order with its postings checked.
void checkPair(ndx::OpenPair &pair, const std::set<int32_t> &given, bool xindex, int32_t word_records) {
    const ndx::KeyFileHeader &h = pair.header;
    auto checkPostings = [&](const ndx::KeyRecord &r) {
        if (r.posting_flags == ndx::kNoPostings) return;
        const std::vector<uint8_t> data = readPostings(pair, r);
        ndx::posting::ChunkReader chunks(data);
        int32_t last = -1;
        int32_t docs = 0;
        while (chunks.next()) {
            check(chunks.docno() > last);
            last = chunks.docno();
            ++docs;
            if (xindex) {
                check(last < word_records);
            } else {
                check(given.count(last) == 1);
            }
            ndx::posting::PositionReader positions(chunks.positionData());
            uint32_t previous = 0;
            while (positions.next()) {
                check(positions.position() >= previous);
                previous = positions.position();
            }
        }
        if (data.empty()) return;
        check(r.last_docno == last);
        check(r.doc_count == docs);
    };
    for (const ndx::KeyRecord &slot : h.slots) checkPostings(slot);
    const int64_t count = ndx::ownKeyCount(h, pair.fs.pair);
    ndx::Key previous;
    for (int64_t i = 0; i < count; ++i) {
        ndx::Key key = pair.keys.readKey(h, i == 0 ? 0 : ndx::KeyFile::kNextRecord);
        if (i > 0 && key.head.kind == previous.head.kind) check(ndx::compareKeys(previous, key) < 0);
        checkPostings(key.head);
        previous = std::move(key);
    }
}

void checkIndex(const std::string &out, const ndx::IndexPart &part, const std::set<int32_t> &given) {
    std::optional<ndx::IndexReader> reader;
    try {
        reader.emplace(ndx::IndexReader::open("ix", out, part));
    } catch (const ndx::CNdxException &e) {
        check(e.status().retcode == ndx::kIndexMissing);  // the part was never built or committed
        return;
    }
    for (ndx::OpenHalf *half : {&reader->mainHalf(), reader->supplementaryHalf()}) {
        if (half == nullptr) continue;
        checkPair(half->primary, given, false, 0);
        if (!half->xindex) continue;
        const ndx::KeyFileHeader &x = half->xindex->header;
        check(x.v_key_count == half->primary.header.v_key_count && x.v_record_count == half->primary.header.v_record_count);
        checkPair(*half->xindex, given, true, half->primary.header.v_record_count);
    }
}

NDXCreateParm createParm(Input &in) {
    NDXCreateParm p{};
    const uint8_t a = in.byte();
    const uint8_t b = in.byte();
    p.codepage = static_cast<uint8_t>(1 + in.byte() % 36);
    p.index_type = static_cast<uint8_t>(1 + a % 3);
    p.xgram_length = static_cast<uint8_t>(1 + (a >> 2) % 3);
    p.index_purpose = static_cast<uint8_t>(1 + (a >> 4) % 3);
    p.disable = static_cast<uint8_t>(b & 3);
    p.word_rule = static_cast<uint8_t>((b >> 2) & 1);
    p.block_threshold = -1;
    p.block_size = 0xFFFF;
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const std::string &dir = scratch();
    const std::string out = dir + "/out";
    const std::string work = dir + "/work";
    std::filesystem::remove_all(out);
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(work);

    Input in(data, size);
    const NDXCreateParm parm = createParm(in);
    NDXSysParm sys{};
    const uint8_t pool = in.byte();
    sys.poolsize = 8192 + 24 * (pool % 64) * 16;
    if ((pool & 0x40) != 0) {
        ::setenv(ndx::kBuildThreadsVariable, "1", 1);
    } else {
        ::unsetenv(ndx::kBuildThreadsVariable);
    }
    sys.poolsizedelta = 8192;
    sys.displaylog = 'N';
    std::set<int32_t> given;
    Build build{in, out, work, parm, sys, given};
    bool exists = false;
    const int builds = 1 + in.byte() % kMaxBuilds;
    for (int b = 0; b < builds; ++b) {
        exists |= build.run(exists ? 'A' : 'N');
        checkIndex(out, ndx::kTextPart, given);
        checkIndex(out, ndx::kItemPart, given);
    }
    return 0;
}
