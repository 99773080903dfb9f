/*
 * Implements SegStream, a buffered stream over either an ordinary file or a directory of numbered
 * piece files that together hold one logical byte range. open resolves the mode and may replace
 * the path with a new empty piece directory. It then scans the existing pieces to learn the total
 * size and the piece size. read and write go through one buffer that is empty, filled by a read or
 * holding pending writes. They fall back to readAt and writeAt, which map a logical position to a
 * piece and an offset in it and switch the open piece as needed. Each failure stores the first
 * errno in error_, which makes later calls return early.
 */
#include "frame/seg_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "frame/file_system.h"

namespace ndx {
namespace {

// readAt and writeAt reject a transfer whose end would pass this value.
constexpr int64_t kMaxPosition = std::numeric_limits<int64_t>::max();
constexpr mode_t kFileMode = 0666;
constexpr mode_t kDirMode = 0777;

// The open flags and the extra handling that each fopen-style mode needs.
struct ModeBits {
    int flags;
    bool replace;  // remove what exists and start a new piece directory
    bool append;
};

// Returns false for any other spelling, such as "r", which open reports as EINVAL.
bool modeBits(std::string_view mode, ModeBits *out) {
    if (mode == "rb") *out = {O_RDONLY, false, false};
    else if (mode == "wb") *out = {O_WRONLY | O_CREAT, true, false};
    else if (mode == "rb+") *out = {O_RDWR, false, false};
    else if (mode == "wb+") *out = {O_RDWR | O_CREAT, true, false};
    else if (mode == "ab") *out = {O_WRONLY | O_CREAT, false, true};
    else return false;
    return true;
}

bool isDirectory(const std::string &path) {
    struct stat st;
    // A stat that fails, as for a missing path, counts as not a directory.
    return fileSystem().stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string SegStream::piecePath(const std::string &dir, uint32_t piece) {
    char name[8];
    // Four lower-case hex digits, so piece 10 becomes "000a" and piece 255 becomes "00ff".
    std::snprintf(name, sizeof name, "%04x", piece);
    return dir + "/" + name;
}

int SegStream::remove(const std::string &path) {
    if (!isDirectory(path)) return fileSystem().unlink(path) == 0 ? 0 : errno;
    // Pieces are numbered without gaps, so the first missing piece ends the loop. Any other unlink
    // error stops the removal and leaves the directory in place.
    for (uint32_t piece = 0; piece < kMaxPieces; ++piece) {
        if (fileSystem().unlink(piecePath(path, piece)) != 0) {
            if (errno == ENOENT) break;
            return errno;
        }
    }
    // rmdir fails, and its errno is returned, while the directory still holds other files, such as
    // a piece beyond a gap.
    return fileSystem().rmdir(path) == 0 ? 0 : errno;
}

SegStream::SegStream(std::string path, int flags, bool pieced, bool append)
    : path_(std::move(path)), flags_(flags), pieced_(pieced), append_(append) {}

SegStream::~SegStream() { closeFiles(); }

std::unique_ptr<SegStream> SegStream::open(const std::string &path, std::string_view mode, int *error_out) {
    ModeBits bits;
    *error_out = 0;
    if (!modeBits(mode, &bits)) {
        *error_out = EINVAL;
        return nullptr;
    }
    // wb and wb+ always start from an empty piece directory; ENOENT from remove only means nothing
    // was there.
    if (bits.replace) {
        const int err = remove(path);
        if (err != 0 && err != ENOENT) {
            *error_out = err;
            return nullptr;
        }
        if (fileSystem().mkdir(path, kDirMode) != 0) {
            *error_out = errno;
            return nullptr;
        }
    }
    // Checked after the replacement, so wb and wb+ streams are always pieced, while rb, rb+ and ab
    // take whichever kind exists at the path.
    const bool pieced = isDirectory(path);
    std::unique_ptr<SegStream> stream(new SegStream(path, bits.flags, pieced, bits.append));
    if (pieced) {
        // scanPieces sets size_ and the piece size. Switching to piece 0 then opens it, which
        // creates it for a writable stream and fails with ENOENT for a read-only one when it is
        // missing.
        if (!stream->scanPieces() || !stream->switchToPiece(0)) {
            *error_out = stream->error_;
            return nullptr;
        }
        return stream;
    }
    stream->fd_ = fileSystem().open(path, bits.flags, kFileMode);
    if (stream->fd_ < 0) {
        *error_out = errno;
        return nullptr;
    }
    struct stat st;
    if (fileSystem().fstat(stream->fd_, &st) != 0) {
        *error_out = errno;
        return nullptr;
    }
    // An ordinary file has the unlimited piece size, so pieceOf maps its positions to piece 0.
    stream->current_piece_ = 0;
    stream->size_ = st.st_size;
    return stream;
}

// Sums the sizes of the pieces from 0000 up to the first missing one. A
// stream opened for reading opens every piece here and keeps it open, so
// that it reads the version it was opened on even when the piece directory
// is renamed or removed afterwards.
bool SegStream::scanPieces() {
    int64_t first_size = 0;
    uint32_t piece = 0;
    for (; piece < kMaxPieces; ++piece) {
        struct stat st;
        const std::string path = piecePath(path_, piece);
        if (readOnly()) {
            const int fd = fileSystem().open(path, O_RDONLY, 0);
            // A missing piece ends the scan; any other open failure fails the whole open.
            if (fd < 0 && errno == ENOENT) break;
            if (fd < 0) return setError(errno), false;
            read_pieces_.push_back(fd);
            if (fileSystem().fstat(fd, &st) != 0) return setError(errno), false;
        } else if (fileSystem().stat(path, &st) != 0) {
            break;
        }
        if (piece == 0) first_size = st.st_size;
        // The piece size is taken from piece 0 only once a piece 1 exists; with a single piece it
        // stays kUnlimitedPiece. Example: pieces of 10, 10 and 5 bytes give piece_size_ 10 and
        // size_ 25.
        if (piece == 1) piece_size_ = first_size;
        size_ += st.st_size;
    }
    // Reaching the limit without finding a missing piece means the directory holds more pieces
    // than the stream can address.
    if (piece == kMaxPieces) {
        setError(EFBIG);
        return false;
    }
    return true;
}

bool SegStream::switchToPiece(int64_t piece) {
    // current_piece_ starts at -1, so the first call always opens a piece; later calls within one
    // piece cost nothing.
    if (piece == current_piece_) return true;
    if (!pieced_ || piece < 0 || piece >= static_cast<int64_t>(kMaxPieces)) {
        setError(EFBIG);
        return false;
    }
    // Read-only streams reuse the descriptors opened by scanPieces and do not close them here.
    if (readOnly()) {
        if (piece >= static_cast<int64_t>(read_pieces_.size())) {
            setError(ENOENT);
            return false;
        }
        fd_ = read_pieces_[static_cast<std::size_t>(piece)];
        current_piece_ = piece;
        return true;
    }
    // A writable stream holds one descriptor at a time; O_CREAT makes the next piece when writing
    // crosses into it.
    const int fd = fileSystem().open(piecePath(path_, static_cast<uint32_t>(piece)), flags_ | O_CREAT, kFileMode);
    if (fd < 0) {
        setError(errno);
        return false;
    }
    // The old descriptor is closed only after the new one has opened, so a failure leaves the
    // stream on its previous piece.
    if (fd_ >= 0) fileSystem().close(fd_);
    fd_ = fd;
    current_piece_ = piece;
    return true;
}

// Only "rb" on a piece directory counts. "rb" on an ordinary file keeps its single descriptor in
// fd_, and read_pieces_ stays empty.
bool SegStream::readOnly() const { return pieced_ && (flags_ & O_ACCMODE) == O_RDONLY; }

// Closes the open piece, or every piece of a stream opened for reading.
int SegStream::closeFiles() {
    int err = 0;
    // For a read-only piece directory, fd_ is one of read_pieces_, so only the loop closes it; the
    // first close error is the one returned.
    if (read_pieces_.empty() && fd_ >= 0 && fileSystem().close(fd_) != 0) err = errno;
    for (const int fd : read_pieces_) {
        if (fileSystem().close(fd) != 0 && err == 0) err = errno;
    }
    read_pieces_.clear();
    fd_ = -1;
    current_piece_ = -1;
    return err;
}

void SegStream::setError(int err) {
    if (error_ == 0) error_ = err;
}

std::size_t SegStream::readAt(int64_t pos, unsigned char *dst, std::size_t n) {
    // Checks that pos + n stays within kMaxPosition before doing any arithmetic on it.
    if (n > static_cast<uint64_t>(kMaxPosition - pos)) {
        setError(EOVERFLOW);
        return 0;
    }
    std::size_t done = 0;
    // Stops at the logical size, so a read past the end returns fewer bytes without setting an
    // error.
    while (done < n && pos < size_) {
        const int64_t piece = pieceOf(pos);
        if (!switchToPiece(piece)) break;
        // Example with piece size 10: pos 18 lies in piece 1 at offset 8, and want is capped at 2
        // so that one pread never crosses into piece 2.
        const int64_t in_piece = pos - piece * piece_size_;
        const auto want = static_cast<std::size_t>(
            std::min<int64_t>({static_cast<int64_t>(n - done), piece_size_ - in_piece, size_ - pos}));
        const ssize_t got = fileSystem().pread(fd_, dst + done, want, in_piece);
        if (got < 0) {
            if (errno == EINTR) continue;
            setError(errno);
            break;
        }
        // A piece shorter than expected ends the read, leaving done below n with no error.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
        pos += got;
    }
    return done;
}

// Ends the piece being written at its current length. Only the first piece
// can set the piece size; once further pieces exist their size is fixed.
bool SegStream::endCurrentPiece() {
    // Fails for an ordinary file, when not on piece 0, once the piece size is fixed, or while
    // piece 0 is empty, since a zero piece size would make pieceOf divide by zero.
    struct stat st;
    if (!pieced_ || current_piece_ != 0 || piece_size_ != kUnlimitedPiece || fileSystem().fstat(fd_, &st) != 0 ||
        st.st_size == 0) {
        return false;
    }
    // Example: a file size limit stops piece 0 at 10000 bytes, so piece_size_ becomes 10000 and
    // pieceOf(10000) becomes 1.
    piece_size_ = st.st_size;
    return true;
}

// Makes every piece before the one holding pos full length, so that the
// logical layout stays contiguous; the file system fills the gaps.
bool SegStream::fillGapUpTo(int64_t pos) {
    static const unsigned char kZero = 0;
    // Each pass writes one zero at the last byte of the piece that holds size_, which raises size_
    // to the end of that piece. Example: piece size 4096, size 5000 and pos 20000 write at 8191,
    // 12287 and 16383, then stop with size 16384 in piece 4.
    while (size_ < pos && pieceOf(size_) < pieceOf(pos)) {
        const int64_t piece_end = (pieceOf(size_) + 1) * piece_size_;
        // The nested writeAt targets the piece that already holds size_, so its own gap fill does
        // nothing.
        if (writeAt(piece_end - 1, &kZero, 1) != 1) return false;
    }
    return true;
}

// After ENOSPC: when the volume still reports room for the bytes of this
// chunk, writes the largest prefix that goes in, found by halving, and ends
// the piece so that writing continues in the next one.
bool SegStream::writeAfterNoSpace(int64_t &pos, const unsigned char *&src, std::size_t &n, std::size_t chunk) {
    fileSystem().fsync(fd_);
    struct statvfs vfs;
    if (fileSystem().statvfs(path_, &vfs) != 0 || vfs.f_frsize == 0) return false;
    // Rounds up, so 5000 bytes with 4096-byte blocks need 2 blocks; the write is retried only when
    // more blocks than that are available.
    const uint64_t blocks_needed = (chunk + vfs.f_frsize - 1) / vfs.f_frsize;
    if (blocks_needed >= vfs.f_bavail) return false;
    const int64_t in_piece = pos - current_piece_ * piece_size_;
    // Tries half the chunk, then a quarter, and so on down to one byte; the first write that takes
    // any bytes ends the piece there.
    for (std::size_t part = chunk / 2; part > 0; part /= 2) {
        const ssize_t wrote = fileSystem().pwrite(fd_, src, part, in_piece);
        if (wrote > 0) {
            pos += wrote;
            size_ = std::max(size_, pos);
            src += wrote;
            n -= static_cast<std::size_t>(wrote);
            // endCurrentPiece succeeds only on piece 0 while the piece size is unlimited, so
            // anywhere else this returns false and writeAt stores ENOSPC.
            return endCurrentPiece();
        }
        if (errno != ENOSPC && errno != EINTR) return false;
    }
    return false;
}

std::size_t SegStream::writeAt(int64_t pos, const unsigned char *src, std::size_t n) {
    // A transfer whose end passes kMaxPosition is rejected here as EFBIG, while readAt reports the
    // same case as EOVERFLOW.
    if (n > static_cast<uint64_t>(kMaxPosition - pos)) {
        setError(EFBIG);
        return 0;
    }
    // Writing past the end first fills the earlier pieces, so every piece but the last keeps
    // exactly piece_size_ bytes.
    if (pos > size_ && !fillGapUpTo(pos)) return 0;
    const std::size_t total = n;
    while (n > 0) {
        const int64_t piece = pieceOf(pos);
        if (!switchToPiece(piece)) break;
        const int64_t in_piece = pos - piece * piece_size_;
        // The chunk stops at the end of the piece; while the piece size is unlimited, it is all of
        // n.
        const auto chunk = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(n), piece_size_ - in_piece));
        const ssize_t wrote = fileSystem().pwrite(fd_, src, chunk, in_piece);
        if (wrote >= 0) {
            pos += wrote;
            size_ = std::max(size_, pos);
            src += wrote;
            n -= static_cast<std::size_t>(wrote);
            continue;
        }
        const int err = errno;
        if (err == EINTR) continue;
        // EFBIG on piece 0 fixes the piece size at the piece's current length, and the retry then
        // maps pos to the start of piece 1.
        if (err == EFBIG && endCurrentPiece()) continue;
        // Only a pieced stream retries after ENOSPC; writeAfterNoSpace has already advanced pos,
        // src and n past what it wrote.
        if (err == ENOSPC && pieced_ && writeAfterNoSpace(pos, src, n, chunk)) continue;
        setError(err);
        break;
    }
    // Counts the bytes actually written, even when the loop stopped on an error.
    return total - n;
}

bool SegStream::flushBuffer() {
    // state_ and buffer_len_ are cleared before the write, so a failed write drops the buffer
    // rather than repeating it at the next flush.
    if (state_ == BufferState::kWrite) {
        const std::size_t len = buffer_len_;
        state_ = BufferState::kEmpty;
        buffer_len_ = 0;
        if (writeAt(buffer_start_, buffer_, len) != len) return false;
    }
    state_ = BufferState::kEmpty;
    buffer_len_ = 0;
    // Also reports an earlier sticky error when nothing was pending.
    return error_ == 0;
}

int64_t SegStream::size() const {
    // Bytes still in the buffer count toward the size before they reach the file.
    if (state_ == BufferState::kWrite) return std::max(size_, buffer_start_ + static_cast<int64_t>(buffer_len_));
    return size_;
}

std::size_t SegStream::read(void *buffer, std::size_t item_size, std::size_t count) {
    // A stream holding an error transfers nothing until clearError is called.
    if (error_ != 0 || item_size == 0 || count == 0) return 0;
    if (count > std::numeric_limits<std::size_t>::max() / item_size) {
        setError(EOVERFLOW);
        return 0;
    }
    // Pending writes go out first, so that the read sees them.
    if (state_ == BufferState::kWrite && !flushBuffer()) return 0;
    auto *dst = static_cast<unsigned char *>(buffer);
    const std::size_t wanted = item_size * count;
    std::size_t done = 0;
    while (done < wanted && error_ == 0) {
        const int64_t buffer_end = buffer_start_ + static_cast<int64_t>(buffer_len_);
        // Serves from the buffer whenever pos_ lies in the range last read, including after a seek
        // back into it.
        if (state_ == BufferState::kRead && pos_ >= buffer_start_ && pos_ < buffer_end) {
            const auto take = std::min<std::size_t>(wanted - done, static_cast<std::size_t>(buffer_end - pos_));
            std::memcpy(dst + done, buffer_ + (pos_ - buffer_start_), take);
            done += take;
            pos_ += static_cast<int64_t>(take);
            continue;
        }
        // Requests of at least a buffer's size skip the buffer and read straight into the caller's
        // memory; a short result sets eof only when no error occurred.
        if (wanted - done >= kBufferSize) {
            const std::size_t want = wanted - done;
            const std::size_t got = readAt(pos_, dst + done, want);
            done += got;
            pos_ += static_cast<int64_t>(got);
            if (got < want) eof_ = error_ == 0;
            break;
        }
        // Otherwise the buffer is refilled from pos_, and the next pass copies from it.
        buffer_start_ = pos_;
        buffer_len_ = readAt(pos_, buffer_, kBufferSize);
        state_ = BufferState::kRead;
        if (buffer_len_ == 0) {
            eof_ = error_ == 0;
            break;
        }
    }
    // Partial items are not counted: reading 7 bytes as items of 4 returns 1, while pos_ moves by
    // 7.
    return done / item_size;
}

std::size_t SegStream::write(const void *buffer, std::size_t item_size, std::size_t count) {
    if (error_ != 0 || item_size == 0 || count == 0) return 0;
    if (count > std::numeric_limits<std::size_t>::max() / item_size) {
        setError(EOVERFLOW);
        return 0;
    }
    // Append mode moves to the end, buffered bytes included, before every write.
    if (append_) pos_ = size();
    // Buffered read data is dropped, since this write may change the bytes it holds.
    if (state_ == BufferState::kRead) {
        state_ = BufferState::kEmpty;
        buffer_len_ = 0;
    }
    // A pending buffer that this write does not continue is written out first, so the buffer
    // always covers one contiguous range.
    if (state_ == BufferState::kWrite && pos_ != buffer_start_ + static_cast<int64_t>(buffer_len_) && !flushBuffer()) {
        return 0;
    }
    const auto *src = static_cast<const unsigned char *>(buffer);
    const std::size_t wanted = item_size * count;
    // A large write with nothing buffered goes straight to writeAt.
    if (state_ == BufferState::kEmpty && wanted >= kBufferSize) {
        const std::size_t wrote = writeAt(pos_, src, wanted);
        pos_ += static_cast<int64_t>(wrote);
        return wrote / item_size;
    }
    std::size_t done = 0;
    while (done < wanted) {
        if (state_ == BufferState::kEmpty) {
            state_ = BufferState::kWrite;
            buffer_start_ = pos_;
            buffer_len_ = 0;
        }
        const std::size_t take = std::min(wanted - done, kBufferSize - buffer_len_);
        std::memcpy(buffer_ + buffer_len_, src + done, take);
        buffer_len_ += take;
        done += take;
        pos_ += static_cast<int64_t>(take);
        // A full buffer is written out at once; if that fails, the call returns 0.
        if (buffer_len_ == kBufferSize && !flushBuffer()) {
            return 0;
        }
    }
    return done / item_size;
}

int SegStream::seek(int64_t offset, Origin origin) {
    if (error_ != 0) return -1;
    // What was read stays buffered: records and posting ranges looked up
    // one after another mostly lie in the block read for the one before.
    if (state_ == BufferState::kWrite && !flushBuffer()) return -1;
    // kEnd uses size_, which already includes everything written, because the buffer was flushed
    // above.
    const int64_t base = origin == Origin::kStart ? 0 : origin == Origin::kCurrent ? pos_ : size_;
    int64_t target;
    // Rejects an overflowing base plus offset and any negative target; positions past the end are
    // allowed, and a later write fills the gap.
    if (__builtin_add_overflow(base, offset, &target) || target < 0) {
        setError(EINVAL);
        return -1;
    }
    pos_ = target;
    eof_ = false;
    return 0;
}

int64_t SegStream::tell() const { return error_ != 0 ? -1 : pos_; }

int SegStream::flush() { return flushBuffer() ? 0 : -1; }

int SegStream::close() {
    // The buffer goes out before the files close; the value returned is the stream's first error,
    // whichever step caused it.
    flushBuffer();
    if (const int err = closeFiles(); err != 0) setError(err);
    return error_;
}

}  // namespace ndx
