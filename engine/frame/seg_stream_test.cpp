/*
 * Exercises SegStream on real files in scratch directories. It covers writing and reading a single
 * piece, ordinary files and their replacement by a piece directory, open and remove failures,
 * reading hand-made piece directories, and sticky seek errors. It also runs a randomised
 * comparison with an in-memory string, checks append mode, and forces piece splitting with a file
 * size limit set in a forked child. writePiece builds pieces directly, so tests can fix the piece
 * size without any limit.
 */
#include "frame/seg_stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "frame/test_support.h"

namespace {

using ndx::SegStream;
using ndx::testing::ScratchDir;
namespace fs = std::filesystem;

std::unique_ptr<SegStream> openOk(const std::string &path, const char *mode) {
    int err = -1;
    auto s = SegStream::open(path, mode, &err);
    EXPECT_NE(s, nullptr) << path << " " << mode << " errno " << err;
    return s;
}

// The same n and seed always give the same bytes, so expected contents can be rebuilt.
std::string pattern(std::size_t n, unsigned seed) {
    std::string out(n, '\0');
    std::mt19937 rng(seed);
    for (char &c : out) c = static_cast<char>(rng());
    return out;
}

std::string readAll(SegStream &s) {
    // Sizes the string from size() and reads from offset 0, so the result is the whole logical
    // content.
    std::string out(static_cast<std::size_t>(s.size()), '\0');
    EXPECT_EQ(s.seek(0, SegStream::Origin::kStart), 0);
    EXPECT_EQ(s.read(out.data(), 1, out.size()), out.size());
    return out;
}

void writePiece(const std::string &dir, uint32_t piece, const std::string &bytes) {
    // Writes a piece file without SegStream, to build directories with a chosen piece size.
    std::ofstream(SegStream::piecePath(dir, piece), std::ios::binary) << bytes;
}

TEST(SegStream, WrittenInOneGoHoldsExactlyPieceZero) {
    ScratchDir dir;
    const std::string path = dir.file("K");
    const std::string data = pattern(100000, 1);
    auto s = openOk(path, "wb");
    // 100 items of 1000 bytes: the 100000 bytes exceed the buffer and go to writeAt in one call.
    ASSERT_EQ(s->write(data.data(), 1000, 100), 100u);
    EXPECT_EQ(s->close(), 0);
    ASSERT_TRUE(fs::is_directory(path));
    EXPECT_EQ(fs::file_size(SegStream::piecePath(path, 0)), data.size());
    EXPECT_FALSE(fs::exists(SegStream::piecePath(path, 1)));

    auto r = openOk(path, "rb");
    EXPECT_EQ(r->size(), 100000);
    // With a single piece, the piece size stays unlimited.
    EXPECT_EQ(r->pieceSize(), SegStream::kUnlimitedPiece);
    EXPECT_EQ(readAll(*r), data);
}

TEST(SegStream, ReadsAnOrdinaryFileAndWbReplacesItWithAPieceDirectory) {
    ScratchDir dir;
    const std::string path = dir.file("plain");
    std::ofstream(path, std::ios::binary) << "hello, file";
    auto r = openOk(path, "rb");
    EXPECT_FALSE(r->isPieceDirectory());
    char buf[32] = {};
    // Asking for 32 bytes of an 11-byte file returns 11 and sets eof.
    EXPECT_EQ(r->read(buf, 1, sizeof buf), 11u);
    EXPECT_TRUE(r->eof());
    EXPECT_EQ(std::string(buf), "hello, file");
    EXPECT_EQ(r->close(), 0);

    // wb removes the ordinary file and makes a directory of the same name.
    auto w = openOk(path, "wb");
    EXPECT_TRUE(w->isPieceDirectory());
    EXPECT_EQ(w->write("xy", 1, 2), 2u);
    EXPECT_EQ(w->close(), 0);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(fs::file_size(SegStream::piecePath(path, 0)), 2u);
}

TEST(SegStream, OpenFailures) {
    ScratchDir dir;
    int err = 0;
    EXPECT_EQ(SegStream::open(dir.file("missing"), "rb", &err), nullptr);
    EXPECT_EQ(err, ENOENT);
    EXPECT_EQ(SegStream::open(dir.file("x"), "r", &err), nullptr);
    EXPECT_EQ(err, EINVAL);
    // mkdir fails because the parent directories do not exist.
    EXPECT_EQ(SegStream::open(dir.file("no/such/dir"), "wb", &err), nullptr);
    EXPECT_EQ(err, ENOENT);
}

TEST(SegStream, RemoveTakesEveryPieceAndTheDirectory) {
    ScratchDir dir;
    const std::string path = dir.file("P");
    fs::create_directory(path);
    writePiece(path, 0, "aaaa");
    writePiece(path, 1, "bb");
    EXPECT_EQ(SegStream::remove(path), 0);
    EXPECT_FALSE(fs::exists(path));
    std::ofstream(path) << "plain";
    EXPECT_EQ(SegStream::remove(path), 0);
    EXPECT_FALSE(fs::exists(path));
    // A second removal reports ENOENT from unlink of the missing path.
    EXPECT_EQ(SegStream::remove(path), ENOENT);
}

TEST(SegStream, ReadsAcrossPiecesOfAnExistingDirectory) {
    ScratchDir dir;
    const std::string path = dir.file("P");
    fs::create_directory(path);
    const std::string data = pattern(25, 2);
    writePiece(path, 0, data.substr(0, 10));
    writePiece(path, 1, data.substr(10, 10));
    writePiece(path, 2, data.substr(20));
    // Piece 3 is missing, so the scan stops after piece 2 and never counts piece 4.
    writePiece(path, 4, "not reached: piece 3 is missing");
    auto r = openOk(path, "rb");
    EXPECT_EQ(r->pieceSize(), 10);
    EXPECT_EQ(r->size(), 25);
    EXPECT_EQ(readAll(*r), data);
    // 25 - 7 = 18, so the 4 bytes at 18 to 21 span pieces 1 and 2.
    ASSERT_EQ(r->seek(-7, SegStream::Origin::kEnd), 0);
    char buf[4];
    ASSERT_EQ(r->read(buf, 4, 1), 1u);
    EXPECT_EQ(std::string(buf, 4), data.substr(18, 4));
    EXPECT_EQ(r->tell(), 22);
}

TEST(SegStream, SeekBelowZeroFailsWithEinvalAndTheErrorSticks) {
    ScratchDir dir;
    auto s = openOk(dir.file("S"), "wb+");
    ASSERT_EQ(s->write("abc", 1, 3), 3u);
    // The failed seek stores EINVAL and leaves the position at 3.
    EXPECT_EQ(s->seek(-1, SegStream::Origin::kStart), -1);
    EXPECT_EQ(s->error(), EINVAL);
    EXPECT_EQ(s->seek(-4, SegStream::Origin::kEnd), -1);
    EXPECT_EQ(s->tell(), -1);
    // While EINVAL is stored, the write transfers nothing.
    EXPECT_EQ(s->write("d", 1, 1), 0u);
    s->clearError();
    EXPECT_EQ(s->tell(), 3);
    // The largest position can be set; one step further overflows and fails.
    EXPECT_EQ(s->seek(INT64_MAX, SegStream::Origin::kStart), 0);
    EXPECT_EQ(s->seek(1, SegStream::Origin::kCurrent), -1);
    EXPECT_EQ(s->error(), EINVAL);
}

// Random reads, writes and seeks against a string model, in a directory
// whose piece size is fixed at 1000 bytes so that every operation crosses
// piece boundaries and the buffer's 4096 bytes.
TEST(SegStream, RandomOperationsMatchAModelAcrossPieces) {
    ScratchDir dir;
    const std::string path = dir.file("R");
    fs::create_directory(path);
    std::string model = pattern(1000, 3) + pattern(500, 4);
    // Two pieces make the stream take 1000 as its piece size when opened.
    writePiece(path, 0, model.substr(0, 1000));
    writePiece(path, 1, model.substr(1000));
    auto s = openOk(path, "rb+");
    ASSERT_EQ(s->pieceSize(), 1000);
    std::mt19937 rng(42);
    int64_t pos = 0;
    for (int step = 0; step < 400; ++step) {
        const int op = static_cast<int>(rng() % 3);
        // About a third of the lengths reach up to 9000, past the 4096-byte buffer, so the
        // unbuffered paths run too.
        const std::size_t len = rng() % 3 == 0 ? rng() % 9000 : rng() % 300;
        if (op == 0) {
            // Seeks up to 2500 bytes past the end, so that writes there exercise the zero fill of
            // earlier pieces.
            pos = static_cast<int64_t>(rng() % (model.size() + 2500));
            ASSERT_EQ(s->seek(pos, SegStream::Origin::kStart), 0) << "step " << step << " errno " << s->error();
        } else if (op == 1) {
            const std::string data = pattern(len, static_cast<unsigned>(step));
            ASSERT_EQ(s->write(data.data(), 1, len), len);
            // The model mirrors the zero-filled gap before placing the data.
            if (static_cast<std::size_t>(pos) > model.size()) model.resize(static_cast<std::size_t>(pos), '\0');
            model.replace(static_cast<std::size_t>(pos), std::min(len, model.size() - static_cast<std::size_t>(pos)),
                          data);
            pos += static_cast<int64_t>(len);
        } else {
            std::string got(len, '\0');
            const std::size_t n = s->read(got.data(), 1, len);
            const std::size_t avail = static_cast<std::size_t>(pos) < model.size() ? model.size() - pos : 0;
            ASSERT_EQ(n, std::min(len, avail)) << "step " << step;
            if (n > 0) {
                ASSERT_EQ(got.substr(0, n), model.substr(static_cast<std::size_t>(pos), n)) << "step " << step;
            }
            pos += static_cast<int64_t>(n);
            // Clears the eof flag left by a read that reached the end.
            s->clearError();
        }
        ASSERT_EQ(s->tell(), pos);
        ASSERT_EQ(s->size(), static_cast<int64_t>(model.size()));
    }
    ASSERT_EQ(s->close(), 0);
    // Every piece but the last is exactly full.
    const std::size_t pieces = (model.size() + 999) / 1000;
    for (std::size_t p = 0; p + 1 < pieces; ++p) {
        EXPECT_EQ(fs::file_size(SegStream::piecePath(path, static_cast<uint32_t>(p))), 1000u) << p;
    }
    // No piece exists beyond the last one that holds data.
    EXPECT_FALSE(fs::exists(SegStream::piecePath(path, static_cast<uint32_t>(pieces))));
    auto r = openOk(path, "rb");
    EXPECT_EQ(readAll(*r), model);
}

TEST(SegStream, AppendWritesAtTheEndWhateverThePosition) {
    ScratchDir dir;
    const std::string path = dir.file("A");
    auto w = openOk(path, "wb");
    ASSERT_EQ(w->write("first", 1, 5), 5u);
    ASSERT_EQ(w->close(), 0);
    auto a = openOk(path, "ab");
    // The seek to 0 does not change where the append lands.
    ASSERT_EQ(a->seek(0, SegStream::Origin::kStart), 0);
    ASSERT_EQ(a->write("-second", 1, 7), 7u);
    // After the append, the position is the end: 5 + 7 = 12.
    EXPECT_EQ(a->tell(), 12);
    ASSERT_EQ(a->close(), 0);
    auto r = openOk(path, "rb");
    EXPECT_EQ(readAll(*r), "first-second");
}

// Runs body in a child process whose file size limit is `limit` bytes, with
// SIGXFSZ ignored so that the limit shows as EFBIG. Returns the child's
// exit status.
template <class Body>
int inChildWithFileSizeLimit(rlim_t limit, Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl {limit, limit};
        // Exit codes 90 and 100 mark setup failure and abnormal termination, apart from the body's
        // own results.
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(90);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(SegStream, FileTooLargeContinuesInTheNextPiece) {
    ScratchDir dir;
    const std::string path = dir.file("BIG");
    const std::string data = pattern(35000, 5);
    // The child writes 35000 bytes in 700-byte calls under a 10000-byte file size limit.
    const int rc = inChildWithFileSizeLimit(10000, [&] {
        int err = 0;
        auto s = SegStream::open(path, "wb", &err);
        if (!s) return 1;
        for (std::size_t at = 0; at < data.size(); at += 700) {
            const std::size_t n = std::min<std::size_t>(700, data.size() - at);
            if (s->write(data.data() + at, 1, n) != n) return 2;
        }
        return s->close() == 0 ? 0 : 3;
    });
    ASSERT_EQ(rc, 0);
    // The limit stops piece 0 at 10000 bytes and fixes the piece size, so pieces 1 and 2 are full
    // and piece 3 holds the last 5000 bytes.
    for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(fs::file_size(SegStream::piecePath(path, p)), 10000u) << p;
    EXPECT_EQ(fs::file_size(SegStream::piecePath(path, 3)), 5000u);
    EXPECT_FALSE(fs::exists(SegStream::piecePath(path, 4)));
    auto r = openOk(path, "rb");
    EXPECT_EQ(r->size(), 35000);
    EXPECT_EQ(r->pieceSize(), 10000);
    EXPECT_EQ(readAll(*r), data);
}

TEST(SegStream, ExtendingPastTheEndFillsEarlierPiecesWithZeros) {
    ScratchDir dir;
    const std::string path = dir.file("GAP");
    const int rc = inChildWithFileSizeLimit(4096, [&] {
        int err = 0;
        auto s = SegStream::open(path, "wb", &err);
        if (!s) return 1;
        const std::string head(5000, 'h');
        // The limit splits the 5000 bytes into pieces of 4096 and 904 bytes.
        if (s->write(head.data(), 1, head.size()) != head.size()) return 2;  // pieces of 4096
        // 20000 lies in piece 4. The write puts a zero at the last byte of pieces 1 to 3, and
        // piece 4 starts its data at offset 3616.
        if (s->seek(20000, SegStream::Origin::kStart) != 0) return 3;
        if (s->write("tail", 1, 4) != 4) return 4;
        return s->close() == 0 ? 0 : 5;
    });
    ASSERT_EQ(rc, 0);
    auto r = openOk(path, "rb");
    EXPECT_EQ(r->pieceSize(), 4096);
    EXPECT_EQ(r->size(), 20004);
    const std::string all = readAll(*r);
    EXPECT_EQ(all.substr(0, 5000), std::string(5000, 'h'));
    EXPECT_EQ(all.substr(5000, 15000), std::string(15000, '\0'));
    EXPECT_EQ(all.substr(20000), "tail");
}

TEST(SegStream, OrdinaryFileCannotGrowPastTheLimit) {
    ScratchDir dir;
    const std::string path = dir.file("plain");
    std::ofstream(path) << "x";
    // An ordinary file opened with ab cannot be split, so crossing the limit leaves EFBIG as the
    // error that close returns.
    const int rc = inChildWithFileSizeLimit(1000, [&] {
        int err = 0;
        auto s = SegStream::open(path, "ab", &err);
        if (!s) return 1;
        const std::string data(5000, 'y');
        s->write(data.data(), 1, data.size());
        return s->close() == EFBIG ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
