/*
 * Serializes stop-word lists to one file and parses them back. writeStopWordFile builds a zeroed
 * header plus one fixed-size descriptor per list. It then appends each list's encoded words and
 * NUL-terminated sources in list order, with encodeList filling one descriptor and the shared data
 * tail. readStopWordFile loads the whole file and walks it with a Cursor that refuses any read
 * past the end. It takes all descriptors first, then decodes lists in the same order, so list i's
 * data must directly follow list i-1's.
 */
#include "storage/stop_word_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "frame/status.h"
#include "storage/big_endian.h"
#include "storage/index_files.h"
#include "storage/storage_errcodes.h"
#include "storage/stream_file.h"

namespace ndx {
namespace {

// Descriptor field offsets; the ten 4-byte per-length counts occupy bytes 0 to 39 before them.
constexpr std::size_t kTotalOffset = 40;
constexpr std::size_t kAttributeOffset = 44;
constexpr std::size_t kSourceBytesOffset = 48;
constexpr std::size_t kWidthOffset = 52;
// The list count is stored in a single header byte, so 255 is the most it can hold.
constexpr std::size_t kMaxLists = 255;

using Bytes = std::vector<uint8_t>;

// Converts a word's byte length to characters, refusing a zero width, an empty word, a partial
// character, or more characters than a 2-byte length field holds; e.g. 24 bytes at width 2 gives
// 12.
std::size_t charactersOf(const Bytes &word, uint16_t width) {
    if (width == 0 || word.empty() || word.size() % width != 0 ||
        word.size() / width > std::numeric_limits<uint16_t>::max()) {
        fail(kUnexpectedError, errcode::kStopWordTooLarge);
    }
    return word.size() / width;
}

// Appends one list's descriptor to header and its data to data.
void encodeList(const StopWordList &list, uint8_t *descriptor, Bytes &data) {
    // Sorting a copy leaves the caller's list unchanged; sources keep their given order.
    std::vector<Bytes> words = list.words;
    std::sort(words.begin(), words.end(), [](const Bytes &a, const Bytes &b) {
        // Length first, then bytes, so words come out in the order the reader expects: all
        // 1-character words, then 2-character ones and so on, with the longer words ascending by
        // length.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    uint32_t source_bytes = 0;
    for (const std::string &s : list.sources) {
        // A NUL inside a source would split it into two strings on reading, so such a source is
        // refused.
        if (s.find('\0') != std::string::npos) fail(kUnexpectedError, errcode::kStopWordTooLarge);
        source_bytes += static_cast<uint32_t>(s.size() + 1);
    }
    for (const Bytes &w : words) {
        const std::size_t chars = charactersOf(w, list.width);
        // Words of 1 to 10 characters are only counted in the descriptor; longer ones get a 2-byte
        // big-endian character count before their bytes. Example: a 3-character word bumps the
        // counter at descriptor offset 8.
        if (chars <= kGroupedWordLengths) {
            // chars is at least 1 here because charactersOf refuses empty words; the increment
            // relies on the descriptor starting zeroed.
            uint8_t *count = descriptor + 4 * (chars - 1);
            be::store32(count, be::load32(count) + 1);
        } else {
            data.push_back(static_cast<uint8_t>(chars >> 8));
            data.push_back(static_cast<uint8_t>(chars));
        }
        data.insert(data.end(), w.begin(), w.end());
    }
    // Sources follow all of the list's words, each with its terminating NUL, which is what
    // source_bytes counted.
    for (const std::string &s : list.sources) data.insert(data.end(), s.c_str(), s.c_str() + s.size() + 1);
    be::store32(descriptor + kTotalOffset, static_cast<uint32_t>(words.size()));
    be::store32(descriptor + kAttributeOffset, list.attribute);
    be::store32(descriptor + kSourceBytesOffset, source_bytes);
    be::store16(descriptor + kWidthOffset, list.width);
}

// Bounded reading of the file's bytes: any read past the end is 16.
class Cursor {
public:
    Cursor(const Bytes &bytes, const std::string &path) : bytes_(bytes), path_(path) {}
    // Compared against the remaining byte count so that a huge n cannot carry at_ past the end.
    const uint8_t *take(uint64_t n) {
        if (n > bytes_.size() - at_) failFile(kIntegrityLost, errcode::kStopWordFormat, path_, 0);
        const uint8_t *p = bytes_.data() + at_;
        at_ += static_cast<std::size_t>(n);
        return p;
    }

private:
    const Bytes &bytes_;
    const std::string &path_;
    std::size_t at_ = 0;
};

// Decodes one list from the shared cursor: grouped words by length, then total minus grouped
// longer words, then the source strings.
StopWordList decodeList(const uint8_t *descriptor, Cursor &cursor, const std::string &path) {
    StopWordList list;
    list.attribute = be::load32(descriptor + kAttributeOffset);
    list.width = be::load16(descriptor + kWidthOffset);
    const uint32_t total = be::load32(descriptor + kTotalOffset);
    uint64_t grouped = 0;
    // Summed in 64 bits so ten 32-bit counts cannot wrap.
    for (std::size_t k = 0; k < kGroupedWordLengths; ++k) grouped += be::load32(descriptor + 4 * k);
    // With grouped at most total, the longer-word loop below runs exactly total minus grouped
    // times.
    if (list.width == 0 || grouped > total) failFile(kIntegrityLost, errcode::kStopWordFormat, path, 0);

    auto take_word = [&](uint64_t chars) {
        const uint8_t *p = cursor.take(chars * list.width);
        list.words.emplace_back(p, p + chars * list.width);
    };
    for (std::size_t k = 0; k < kGroupedWordLengths; ++k) {
        const uint32_t count = be::load32(descriptor + 4 * k);
        for (uint32_t i = 0; i < count; ++i) take_word(k + 1);
    }
    for (uint64_t i = grouped; i < total; ++i) {
        // The longer words: a word of up to ten characters belongs to its group.
        const uint16_t chars = be::load16(cursor.take(2));
        // The writer puts only words above ten characters here, so a shorter or zero length marks
        // a damaged file.
        if (chars <= kGroupedWordLengths) failFile(kIntegrityLost, errcode::kStopWordFormat, path, 0);
        take_word(chars);
    }

    const uint32_t source_bytes = be::load32(descriptor + kSourceBytesOffset);
    const uint8_t *sources = cursor.take(source_bytes);
    // A NUL as the last byte keeps each string construction in the loop below within the taken
    // bytes.
    if (source_bytes > 0 && sources[source_bytes - 1] != 0) failFile(kIntegrityLost, errcode::kStopWordFormat, path, 0);
    for (uint32_t at = 0; at < source_bytes;) {
        const auto *text = reinterpret_cast<const char *>(sources + at);
        list.sources.emplace_back(text);
        at += static_cast<uint32_t>(list.sources.back().size() + 1);
    }
    return list;
}

}  // namespace

void writeStopWordFile(const std::string &path, std::span<const StopWordList> lists) {
    if (lists.size() > kMaxLists) fail(kUnexpectedError, errcode::kStopWordTooLarge);
    // Zero-filled so header padding, descriptor padding and the per-length counters that
    // encodeList increments all start at 0.
    Bytes out(kStopWordHeaderSize + kStopWordDescriptorSize * lists.size(), 0);
    out[0] = static_cast<uint8_t>(lists.size());
    Bytes data;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        // data is shared across lists, so list i's data lands right after list i-1's, the order
        // decodeList reads in.
        encodeList(lists[i], out.data() + kStopWordHeaderSize + kStopWordDescriptorSize * i, data);
    }
    out.insert(out.end(), data.begin(), data.end());

    StreamFile file(path, "wb", errcode::kStopWordOpen);
    file.writeExact(out.data(), out.size(), errcode::kStopWordWrite);
    file.close(errcode::kStopWordClose);
    // On stable storage with its name before the build commits.
    syncTree(path, errcode::kStopWordWrite);
    // Flushing the parent directory makes the file's name durable, not just its contents.
    syncDirectory(parentOf(path), errcode::kStopWordWrite);
}

std::vector<StopWordList> readStopWordFile(const std::string &path) {
    StreamFile file(path, "rb", errcode::kStopWordOpen);
    Bytes bytes;
    try {
        // An allocation failure for the whole-file buffer is reported as a memory error instead of
        // escaping as bad_alloc.
        bytes.resize(static_cast<std::size_t>(file.size()));
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, errcode::kStopWordMemory);
    }
    file.readExact(bytes.data(), bytes.size(), errcode::kStopWordRead, StreamFile::kShortReadFails);

    Cursor cursor(bytes, path);
    // Only the header's first byte is used; the other 63 are skipped.
    const std::size_t count = *cursor.take(kStopWordHeaderSize);
    std::vector<const uint8_t *> descriptors;
    // All descriptors are taken before any data, since the data region starts after the last
    // descriptor.
    for (std::size_t i = 0; i < count; ++i) descriptors.push_back(cursor.take(kStopWordDescriptorSize));
    std::vector<StopWordList> lists;
    for (const uint8_t *descriptor : descriptors) lists.push_back(decodeList(descriptor, cursor, path));
    return lists;
}

}  // namespace ndx
