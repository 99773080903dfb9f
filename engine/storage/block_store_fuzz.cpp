// Opens block files and companions built from fuzzed bytes and reads every
// key through the posting store: the whole postings, and a cursor's next
// and seek over trees; then updates every key in a transaction. The store
// may only answer with the return codes of damaged or contradictory files
// (4, 16, 17, 19); a crash, a sanitizer report (a read outside a block
// buffer among them) or any other code is a finding.
//
// Input: one byte of block sizes, then length-prefixed segments (two bytes
// each, big-endian): key records (28 bytes each), the SB, ND and LF files,
// the SC, NC and LC companions.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/status.h"
#include "storage/big_endian.h"
#include "storage/key_file_format.h"
#include "storage/posting_codec.h"
#include "storage/posting_store.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string &scratch() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/ndxblockfuzz.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) abort();
        return std::string(pattern);
    }();
    return dir;
}

struct Input {
    const uint8_t *data;
    std::size_t size;
    uint8_t byte() { return size ? (--size, *data++) : 0; }
    Bytes segment() {
        const std::size_t wanted = static_cast<std::size_t>(byte()) << 8 | byte();
        const std::size_t n = std::min(wanted, size);
        Bytes out(data, data + n);
        data += n;
        size -= n;
        return out;
    }
};

void writeFile(const std::string &path, const Bytes &bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::remove_all(path);  // the store writes companions as piece directories
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void expectDamageCode(const ndx::CNdxException &e) {
    const int32_t rc = e.status().retcode;
    if (rc != ndx::kReadError && rc != ndx::kIntegrityLost && rc != ndx::kUnexpectedError && rc != ndx::kUnexpectedEof) {
        abort();
    }
}

template <class Call>
void guarded(Call &&call) {
    try {
        call();
    } catch (const ndx::CNdxException &e) {
        expectDamageCode(e);
    }
}

void readKey(ndx::PostingStore &store, const ndx::KeyRecord &r) {
    guarded([&] {
        const Bytes stream = store.read(r);
        ndx::posting::ChunkReader chunks(stream);
        while (chunks.next()) {
            ndx::posting::PositionReader positions(chunks.positionData());
            while (positions.next()) {
            }
        }
    });
    if (r.posting_flags != ndx::storage_kind::kLeafRoot && r.posting_flags != ndx::storage_kind::kBranchRoot) return;
    guarded([&] {
        ndx::TreeCursor cursor = store.cursor(r);
        ndx::Posting p;
        for (int i = 0; i < 100000 && cursor.next(p) == 0; ++i) {
        }
        cursor.seek(r.last_docno / 2, 1, p);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    Input in{data, size};
    const uint8_t sizes = in.byte();
    ndx::FileSet fs = ndx::makeFileSet("idx", scratch(), ndx::kMainHalf, ndx::kPrimaryPair, ndx::kTextPart);
    fs.block_kb = {static_cast<uint16_t>(sizes & 0x40 ? 32 : 16), static_cast<uint16_t>(1 + (sizes >> 4 & 3)),
                   static_cast<uint16_t>(1 + (sizes & 7))};
    const Bytes records = in.segment();
    for (uint8_t file : {ndx::selector::kSbFile, ndx::selector::kNdFile, ndx::selector::kLfFile}) {
        writeFile(ndx::buildPath(fs, file), in.segment());
    }
    for (uint8_t file : {ndx::selector::kSbFile, ndx::selector::kNdFile, ndx::selector::kLfFile}) {
        writeFile(ndx::buildPath(fs, file | ndx::selector::kFreeList), in.segment());
    }
    std::vector<ndx::KeyRecord> keys;
    for (std::size_t at = 0; at + ndx::kKeyRecordSize <= records.size(); at += ndx::kKeyRecordSize) {
        keys.push_back(ndx::decodeKeyRecord(&records[at]));
    }
    guarded([&] {
        auto store = ndx::PostingStore::openForReading(fs);
        for (const ndx::KeyRecord &r : keys) readKey(*store, r);
    });
    guarded([&] {
        auto store = ndx::PostingStore::openForUpdate(fs, fs);
        store->begin();
        ndx::posting::PostingEncoder added;
        added.startDocument(7);
        added.addPosition(3);
        const int32_t gone[] = {0, 1, 2, 5};
        for (ndx::KeyRecord r : keys) {
            store->takeKey(r);
            store->deleteDocuments(gone);
            guarded([&] { store->insert(added.finish()); });
            store->finishKey(r);
        }
        store->commit();
        store->close();
    });
    return 0;
}
