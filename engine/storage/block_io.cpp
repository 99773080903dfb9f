/*
 * readAt and writeAt seek only when the stream is not already at the offset, so back-to-back block
 * accesses skip the seek. readWhole and writeWhole open, transfer and close a whole companion
 * file; an empty one is neither read nor written.
 */
#include "storage/block_io.h"

namespace ndx {

void BlockIo::readAt(int64_t offset, void *buffer, std::size_t length) {
    if (file_.tell() != offset) file_.seek(offset, SegStream::Origin::kStart);
    file_.read(buffer, length);
}

void BlockIo::writeAt(int64_t offset, const void *buffer, std::size_t length) {
    if (file_.tell() != offset) file_.seek(offset, SegStream::Origin::kStart);
    file_.write(buffer, length);
}

std::vector<uint8_t> BlockIo::readWhole(const std::string &path) {
    BlockIo io(path, "rb");
    std::vector<uint8_t> bytes(static_cast<std::size_t>(io.size()));
    if (!bytes.empty()) io.readAt(0, bytes.data(), bytes.size());
    io.close();
    return bytes;
}

void BlockIo::writeWhole(const std::string &path, const std::vector<uint8_t> &bytes) {
    BlockIo io(path, "wb");
    if (!bytes.empty()) io.writeAt(0, bytes.data(), bytes.size());
    io.close();
}

}  // namespace ndx
