// Feeds key files and posting files built from fuzzed bytes to the readers.
// The input describes the key file: records whose kind, record count and
// posting range are pulled towards plausible values by selector bits (so
// that continuation chains, group boundaries and key order get explored),
// header counts that either follow the records or come from the input, a
// first-character directory and a document table; the rest of the input is
// the posting file. Every key, directory entry, document table entry and
// posting is read and every key is searched for. Readers may only answer
// with the return codes of damaged files; a crash, a sanitizer report or any
// other code is a finding. The posting bytes also go through the
// deletion-list and stop-word readers.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frame/status.h"
#include "storage/big_endian.h"
#include "storage/deletion_list.h"
#include "storage/key_file.h"
#include "storage/posting_codec.h"
#include "storage/posting_file.h"
#include "storage/stop_word_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string &scratch() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/ndxfuzz.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) abort();
        return std::string(pattern);
    }();
    return dir;
}

void writeFile(const std::string &path, const Bytes &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Takes bytes from the front of the input; zeros once it is used up.
struct Input {
    const uint8_t *data;
    std::size_t size;
    uint8_t byte() { return size ? (--size, *data++) : 0; }
    int32_t count(bool small) {
        uint8_t b[4] = {byte(), byte(), byte(), byte()};
        const auto raw = static_cast<int32_t>(ndx::be::load32(b));
        return small ? static_cast<int32_t>(static_cast<uint32_t>(raw) % 48) : raw;
    }
};

// One raw record. Selector bits: 0x80 keeps the kind byte as given (else
// one of D, F, V, C), 0x40 keeps counts and continuation indexes small,
// 0x20 keeps the posting range short.
void appendRecord(Input &in, Bytes &out) {
    uint8_t r[ndx::kKeyRecordSize];
    for (uint8_t &b : r) b = in.byte();
    static constexpr uint8_t kKinds[] = {'D', 'F', 'V', 'C'};
    const uint8_t sel = r[0];
    if (!(sel & 0x80)) r[0] = kKinds[sel & 3];
    if (sel & 0x40) {
        r[1] = static_cast<uint8_t>(1 + r[1] % 4);
        r[2] = static_cast<uint8_t>(r[2] % 4);
    }
    if (sel & 0x20) std::memset(r + 10, 0, 9);  // offset below 2^16, length below 256
    out.insert(out.end(), r, r + sizeof r);
}

// Header counts that agree with the records: leading 'D' records, then
// 'F' records, then the rest as the 'V' group.
void countGroups(const Bytes &records, ndx::KeyFileHeader &h) {
    const std::size_t n = records.size() / ndx::kKeyRecordSize;
    std::size_t i = 0;
    while (i < n && records[i * ndx::kKeyRecordSize] == 'D') ++i;
    h.d_key_count = static_cast<int32_t>(i);
    while (i < n && records[i * ndx::kKeyRecordSize] == 'F') ++i;
    h.fd_key_count = h.fd_record_count = static_cast<int32_t>(i);
    h.v_record_count = static_cast<int32_t>(n - i);
    for (; i < n; ++i) h.v_key_count += records[i * ndx::kKeyRecordSize] == 'V';
}

bool allowed(int32_t retcode) {
    return retcode == ndx::kReadError || retcode == ndx::kSeekError || retcode == ndx::kIntegrityLost ||
           retcode == ndx::kUnexpectedError || retcode == ndx::kUnexpectedEof;
}

template <class Work>
void expectOnlyDamageCodes(Work &&work) {
    try {
        work();
    } catch (const ndx::CNdxException &e) {
        if (!allowed(e.status().retcode)) __builtin_trap();
    }
}

void walkPostings(const Bytes &range) {
    ndx::posting::ChunkReader chunks(range);
    while (chunks.next()) {
        ndx::posting::PositionReader positions(chunks.positionData());
        while (positions.next()) {
        }
    }
}

void readEverything(const std::string &key_path, const std::string &posting_path, const Bytes &probe_bytes) {
    ndx::KeyFile keys = ndx::KeyFile::openPath(key_path, "rb", 0, ndx::kPrimaryPair);
    ndx::PostingFile postings = ndx::PostingFile::openPath(posting_path, "rb");
    const ndx::KeyFileHeader h = keys.readHeader();
    expectOnlyDamageCodes([&] { keys.checkSize(h); });
    expectOnlyDamageCodes([&] { keys.readDocumentTable(h); });
    std::vector<ndx::FirstCharEntry> directory;
    expectOnlyDamageCodes([&] { directory = keys.readFirstCharDirectory(h); });
    std::vector<ndx::Key> probes = {ndx::Key::single(ndx::kind::kGram, probe_bytes),
                                    ndx::Key::single(ndx::kind::kField, probe_bytes),
                                    ndx::Key::word(probe_bytes)};
    expectOnlyDamageCodes([&] {
        const ndx::KeyFileLayout layout = ndx::layoutOf(h, 0, ndx::kPrimaryPair);
        for (int64_t next = 0; next < layout.v_end;) {
            const ndx::Key key = keys.readKey(h, next);
            next += static_cast<int64_t>(key.recordCount());
            expectOnlyDamageCodes([&] { walkPostings(postings.read(key.head)); });
            probes.push_back(key);
        }
    });
    for (const ndx::Key &probe : probes) expectOnlyDamageCodes([&] { keys.findKey(h, directory, probe); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    const uint8_t mode = in.byte();
    ndx::KeyFileHeader h = ndx::newKeyFileHeader('D');
    h.char_width = in.byte() % 5;
    h.stored_width = 2;
    const Bytes probe_bytes = {in.byte(), in.byte(), in.byte(), in.byte()};

    Bytes records;
    for (int n = in.byte() % 64; n > 0; --n) appendRecord(in, records);
    if (mode & 2) {
        countGroups(records, h);
    } else {
        const bool small = (mode & 1) != 0;
        h.d_key_count = in.count(small);
        // Counts are arbitrary: their sums wrap like the 32-bit fields they fill.
        const auto wrappingSum = [](int32_t a, int32_t b) {
            return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
        };
        h.fd_key_count = h.fd_record_count = wrappingSum(h.d_key_count, in.count(small));
        h.v_key_count = in.count(small);
        h.v_record_count = wrappingSum(h.v_key_count, in.count(small));
    }
    Bytes tail;  // directory entries, then document table bytes
    const int entries = in.byte() % 8;
    for (int i = 0; i < entries; ++i) {
        uint8_t e[ndx::kDirectoryEntrySize] = {in.byte(), in.byte(), in.byte(), 0, 0, 0, 0, in.byte()};
        tail.insert(tail.end(), e, e + sizeof e);
    }
    h.directory_count = (mode & 4) ? in.count(true) : entries;
    h.doc_table_count = in.count((mode & 8) != 0);
    for (int n = in.byte() % 8 * static_cast<int>(ndx::kDocTableEntrySize); n > 0; --n) tail.push_back(in.byte());

    ndx::flipByteOrder(h);
    Bytes key_file(reinterpret_cast<const uint8_t *>(&h), reinterpret_cast<const uint8_t *>(&h) + sizeof h);
    key_file.insert(key_file.end(), records.begin(), records.end());
    key_file.insert(key_file.end(), tail.begin(), tail.end());
    const Bytes posting_file(in.data, in.data + in.size);

    const std::string key_path = scratch() + "/ndx.KEY";
    const std::string posting_path = scratch() + "/ndx.POS";
    writeFile(key_path, key_file);
    writeFile(posting_path, posting_file);
    expectOnlyDamageCodes([&] { readEverything(key_path, posting_path, probe_bytes); });
    expectOnlyDamageCodes([&] { ndx::DeletionList::load(posting_path); });
    expectOnlyDamageCodes([&] { ndx::readStopWordFile(posting_path); });
    return 0;
}
