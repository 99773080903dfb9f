// Feeds a key file and a posting file built from fuzzed bytes to the
// readers: the header counts come from the input (small or raw), the record
// region and the posting file are the input's bytes. Every record, key,
// directory entry, document table entry and posting is read and every key
// is searched for. Readers may only answer with the return codes of
// damaged files; any crash, sanitizer report or other code is a finding.
// The same bytes also go through the deletion-list and stop-word readers.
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

void writeFile(const std::string &path, const uint8_t *data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(data),
                                                                  static_cast<std::streamsize>(size));
}

// Takes bytes from the front of the input.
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

void readEverything(const std::string &key_path, const std::string &posting_path) {
    ndx::KeyFile keys = ndx::KeyFile::openPath(key_path, "rb", 0);
    ndx::PostingFile postings = ndx::PostingFile::openPath(posting_path, "rb");
    const ndx::KeyFileHeader h = keys.readHeader();
    expectOnlyDamageCodes([&] { keys.checkSize(h); });
    expectOnlyDamageCodes([&] { keys.readDocumentTable(h); });
    std::vector<ndx::FirstCharEntry> directory;
    expectOnlyDamageCodes([&] { directory = keys.readFirstCharDirectory(h); });
    const ndx::KeyFileLayout layout = ndx::layoutOf(h, 0);
    std::vector<ndx::Key> found;
    for (int64_t next = 0; next < layout.v_end;) {
        const ndx::Key key = keys.readKey(h, next);
        next += static_cast<int64_t>(key.recordCount());
        expectOnlyDamageCodes([&] { walkPostings(postings.read(key.head)); });
        found.push_back(key);
    }
    for (const ndx::Key &key : found) expectOnlyDamageCodes([&] { keys.findKey(h, directory, key); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    const uint8_t mode = in.byte();
    const bool small = (mode & 1) != 0;
    ndx::KeyFileHeader h = ndx::newKeyFileHeader('D');
    h.char_width = in.byte() % 5;
    h.stored_width = 2;
    h.d_key_count = in.count(small);
    h.fd_key_count = h.fd_record_count = h.d_key_count + in.count(small);
    h.v_key_count = in.count(small);
    h.v_record_count = h.v_key_count + in.count(small);
    h.directory_count = in.count(small);
    h.doc_table_count = in.count(small);
    const std::size_t body = std::min<std::size_t>(in.size, in.count(true) * ndx::kKeyRecordSize + in.byte());

    ndx::flipByteOrder(h);
    Bytes key_file(reinterpret_cast<const uint8_t *>(&h), reinterpret_cast<const uint8_t *>(&h) + sizeof h);
    key_file.insert(key_file.end(), in.data, in.data + std::min(body, in.size));
    const uint8_t *rest = in.data + std::min(body, in.size);
    const std::size_t rest_size = in.size - std::min(body, in.size);

    const std::string key_path = scratch() + "/ndx.KEY";
    const std::string posting_path = scratch() + "/ndx.POS";
    writeFile(key_path, key_file.data(), key_file.size());
    writeFile(posting_path, rest, rest_size);
    expectOnlyDamageCodes([&] { readEverything(key_path, posting_path); });
    expectOnlyDamageCodes([&] { ndx::DeletionList::load(posting_path); });
    expectOnlyDamageCodes([&] { ndx::readStopWordFile(posting_path); });
    return 0;
}
