#include "storage/deletion_list.h"

#include <algorithm>

#include "frame/status.h"
#include "storage/big_endian.h"
#include "storage/file_wrapper.h"
#include "storage/storage_errcodes.h"

namespace ndx {
namespace {

constexpr int32_t kLoadMemory = 3451;
constexpr int32_t kGrowMemory = 3452;

}  // namespace

DeletionList DeletionList::load(const std::string &path) {
    FileWrapper file(path, "rb");
    uint8_t header[kDeletionHeaderSize];
    file.read(header, sizeof header);
    const uint32_t count = be::load32(header);
    const int64_t room = (file.size() - static_cast<int64_t>(kDeletionHeaderSize)) / 4;
    if (count > room) failFile(kIntegrityLost, errcode::kDeletionCountBeyondFile, path, 0);

    DeletionList list;
    std::vector<uint8_t> raw;
    try {
        raw.resize(std::size_t{count} * 4);
        list.numbers_.resize(count);
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, kLoadMemory);
    }
    file.read(raw.data(), raw.size());
    file.close();
    for (std::size_t i = 0; i < count; ++i) list.numbers_[i] = static_cast<int32_t>(be::load32(raw.data() + 4 * i));
    if (!std::is_sorted(list.numbers_.begin(), list.numbers_.end())) std::sort(list.numbers_.begin(), list.numbers_.end());
    return list;
}

void DeletionList::save(const std::string &path) const {
    if (numbers_.empty()) return;
    std::vector<uint8_t> bytes(kDeletionHeaderSize + 4 * numbers_.size(), 0);
    be::store32(bytes.data(), static_cast<uint32_t>(numbers_.size()));
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
        be::store32(bytes.data() + kDeletionHeaderSize + 4 * i, static_cast<uint32_t>(numbers_[i]));
    }
    FileWrapper file(path, "wb");
    file.write(bytes.data(), bytes.size());
    file.close();
}

void DeletionList::add(std::span<const int32_t> docnos) {
    try {
        numbers_.insert(numbers_.end(), docnos.begin(), docnos.end());
    } catch (const std::bad_alloc &) {
        fail(kMemoryError, kGrowMemory);
    }
    std::sort(numbers_.begin(), numbers_.end());
}

bool DeletionList::contains(int32_t docno) const { return std::binary_search(numbers_.begin(), numbers_.end(), docno); }

DeletionList loadDeletionList(FileSet &fs) {
    if (!fileExists(fs, selector::kDeletionList)) return {};
    return DeletionList::load(buildPath(fs, selector::kDeletionList));
}

}  // namespace ndx
