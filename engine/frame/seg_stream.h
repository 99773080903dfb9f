// Segmented file streams: buffered files that may outgrow the size limit of
// one file of the underlying file system.
//
// A stream opened for writing is a directory F holding the content in
// numbered pieces; reading also accepts an ordinary file.
//
// | name     | content                                                    |
// |----------|------------------------------------------------------------|
// | F/0000   | logical bytes [0, P)                                       |
// | F/0001   | logical bytes [P, 2P)                                      |
// | F/nnnn   | piece number as four lower-case hex digits, no gaps, at    |
// |          | most 65536 pieces                                          |
//
// P, the piece size, is unlimited while only piece 0000 exists and is the
// size of piece 0000 once more pieces exist. A write that the file system
// refuses because the piece is too large (EFBIG) ends the piece at its
// current length and continues in the next one. A write that fails for lack
// of space (ENOSPC) while the volume still reports enough free blocks for the
// remaining bytes writes the largest prefix that fits and continues likewise;
// a real disk-full condition fails.
//
// A piece directory opened for reading ("rb") has every piece opened at
// once, so the stream keeps reading the content it was opened on even when
// the directory is renamed or removed later.
//
// Errors are sticky: the first failing operation stores errno in the stream,
// and every later operation fails until clearError(). Reads fill a 4096-byte
// buffer, which a seek keeps (a read inside it needs no system call); writes
// through the stream drop it. Writes collect in the buffer and go out when it
// is full, before a seek, a read, a flush or the close.
#ifndef NDX_FRAME_SEG_STREAM_H
#define NDX_FRAME_SEG_STREAM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ndx {

class SegStream {
public:
    enum class Origin { kStart, kCurrent, kEnd };

    static constexpr std::size_t kBufferSize = 4096;
    static constexpr int64_t kUnlimitedPiece = 0x7FFFFFFFFFFFFFFE;
    static constexpr uint32_t kMaxPieces = 0x10000;

    // Modes: "rb" read, "wb" write (replaces the file), "rb+" update,
    // "wb+" update (replaces the file), "ab" append. Returns nullptr on
    // failure with the errno in *error_out.
    static std::unique_ptr<SegStream> open(const std::string &path, std::string_view mode, int *error_out);
    // Removes an ordinary file, or every piece of a piece directory and the
    // directory. Returns 0 or the errno of the failing step.
    static int remove(const std::string &path);
    static std::string piecePath(const std::string &dir, uint32_t piece);

    ~SegStream();
    SegStream(const SegStream &) = delete;
    SegStream &operator=(const SegStream &) = delete;

    // Writes what is buffered and closes the open piece. Returns 0 or the
    // errno of the first failure of the stream's life.
    int close();

    // Return the number of whole items transferred.
    std::size_t read(void *buffer, std::size_t item_size, std::size_t count);
    std::size_t write(const void *buffer, std::size_t item_size, std::size_t count);

    // Sets the logical position; 0 on success, -1 on failure.
    int seek(int64_t offset, Origin origin);
    // The logical position, or -1 while the stream holds an error.
    int64_t tell() const;
    // Writes the buffer; 0 on success, -1 on failure.
    int flush();

    int error() const { return error_; }
    void clearError() { error_ = 0; eof_ = false; }
    bool eof() const { return eof_; }

    int64_t size() const;
    int64_t pieceSize() const { return piece_size_; }
    bool isPieceDirectory() const { return pieced_; }

private:
    enum class BufferState { kEmpty, kRead, kWrite };

    SegStream(std::string path, int flags, bool pieced, bool append);

    bool scanPieces();
    bool switchToPiece(int64_t piece);
    int closeFiles();
    bool readOnly() const;
    int64_t pieceOf(int64_t pos) const { return pos / piece_size_; }

    std::size_t readAt(int64_t pos, unsigned char *dst, std::size_t n);
    std::size_t writeAt(int64_t pos, const unsigned char *src, std::size_t n);
    bool fillGapUpTo(int64_t pos);
    bool endCurrentPiece();
    bool writeAfterNoSpace(int64_t &pos, const unsigned char *&src, std::size_t &n, std::size_t chunk);
    bool flushBuffer();
    void setError(int err);

    std::string path_;
    int flags_;
    bool pieced_;
    bool append_;
    int fd_ = -1;
    std::vector<int> read_pieces_;  // "rb" on a piece directory: every piece, opened at open
    int64_t current_piece_ = -1;
    int64_t pos_ = 0;
    int64_t size_ = 0;
    int64_t piece_size_ = kUnlimitedPiece;
    unsigned char buffer_[kBufferSize];
    int64_t buffer_start_ = 0;
    std::size_t buffer_len_ = 0;
    BufferState state_ = BufferState::kEmpty;
    int error_ = 0;
    bool eof_ = false;
};

}  // namespace ndx

#endif  // NDX_FRAME_SEG_STREAM_H
