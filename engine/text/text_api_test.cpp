// NDXnormalizeWord and NDXunnormalizeWord: the exported frame and errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "frame/test_support.h"
#include "frame/trace.h"
#include "ndx_text.h"
#include "text/text_errcodes.h"
#include "text/text_test_util.h"

namespace {

using ndx::testing::Bytes;
using ndx::testing::hex;
using ndx::testing::toHex;

struct Result {
    NDXStatus status;
    std::string output;
    int32_t length;
};

// The status is filled with a nonzero pattern, so expectSuccess only passes if the call zeroed
// every byte.
NDXStatus garbageStatus() {
    NDXStatus st;
    std::memset(&st, 0x5A, sizeof st);
    return st;
}

using WordFunction = void (*)(uint8_t, const uint8_t *, int32_t, uint8_t *, int32_t, int32_t *, uint8_t, NDXStatus *);

// Calls an entry point with an area of `size` bytes; the output is the
// bytes written, or for an empty word whether the first byte was zeroed.
Result callWord(WordFunction function, uint8_t codepage, const Bytes &word, int32_t size, uint8_t type) {
    // The length starts at -7, so a length the call never wrote stays visible.
    Result r{garbageStatus(), "", -7};
    // The area is one byte larger than size and prefilled with 0xEE, so out[0] is only zero if the
    // call wrote it.
    Bytes out(static_cast<std::size_t>(size) + 1, 0xEE);
    function(codepage, word.data(), static_cast<int32_t>(word.size()), out.data(), size, &r.length, type, &r.status);
    if (r.status.retcode == 0) {
        r.output = toHex(std::span<const uint8_t>(out.data(), static_cast<std::size_t>(r.length)));
    }
    // An empty result has empty hex, so the output records instead whether the entry point zeroed
    // the first byte.
    if (r.status.retcode == 0 && r.length == 0 && size > 0) r.output = out[0] == 0 ? "zero" : "not zeroed";
    return r;
}

Result normalizeWord(uint8_t codepage, const Bytes &word, int32_t size, uint8_t type) {
    return callWord(NDXnormalizeWord, codepage, word, size, type);
}

Result unnormalizeWord(uint8_t codepage, const Bytes &word, int32_t size, uint8_t type) {
    return callWord(NDXunnormalizeWord, codepage, word, size, type);
}

void expectSuccess(const Result &r) {
    // Success needs every byte of the status to be zero, not only retcode.
    const NDXStatus zero{};
    EXPECT_EQ(std::memcmp(&r.status, &zero, sizeof zero), 0) << "retcode " << r.status.retcode;
}

void expectFailure(const Result &r, int32_t retcode, int32_t errcode) {
    EXPECT_EQ(r.status.retcode, retcode);
    EXPECT_EQ(r.status.errcode, errcode);
}

TEST(NormalizeWordApi, KoreanTypesAndTheInverse) {
    const Bytes korean = hex("b0 a1 20 b3 aa");
    // Type 1 turns the five-byte input into four bytes and type 2 into six. Unnormalizing the type
    // 1 form gives back the input under type 1, but four bytes under type 2.
    const Result joined = normalizeWord(3, korean, 20, 1);
    expectSuccess(joined);
    EXPECT_EQ(joined.output, "b0 a1 53 aa");
    EXPECT_EQ(joined.length, 4);
    EXPECT_EQ(normalizeWord(3, korean, 20, 2).output, "b0 a1 20 05 b3 aa");
    const Result back = unnormalizeWord(3, hex("b0 a1 53 aa"), 20, 1);
    expectSuccess(back);
    EXPECT_EQ(back.output, "b0 a1 20 b3 aa");
    EXPECT_EQ(unnormalizeWord(3, hex("b0 a1 53 aa"), 20, 2).output, "b0 a1 b3 aa");
}

TEST(NormalizeWordApi, BlankWordIsEmptyWithAZeroFirstByte) {
    // A word of blanks normalizes to length 0, and the call still zeroes the first byte of the
    // area.
    const Result r = normalizeWord(1, hex("20 81 40 09 81 40"), 10, 1);
    expectSuccess(r);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(r.output, "zero");
}

TEST(NormalizeWordApi, EbcdicMixedWordIsClosedWithShiftIn) {
    // Unnormalizing the two-character word takes five bytes. An area of 4 fails with the area-full
    // error.
    const Result r = unnormalizeWord(10, hex("41 01 c1 01"), 5, 1);
    expectSuccess(r);
    EXPECT_EQ(r.output, "c1 0e 42 c1 0f");
    expectFailure(unnormalizeWord(10, hex("41 01 c1 01"), 4, 1), 101, ndx::errcode::kUnnormalizeWordAreaFull);
}

TEST(NormalizeWordApi, Failures) {
    const Bytes word = hex("41 42 43");
    // Word types 0 and 3 fail with the same error, and so does type 3 for unnormalizing.
    expectFailure(normalizeWord(7, word, 10, 0), 2, 1633);
    expectFailure(normalizeWord(7, word, 10, 3), 2, 1633);
    expectFailure(unnormalizeWord(7, word, 10, 3), 2, 1633);
    // Code pages 0, 37 and 255 fail with the code-page error of whichever entry point is called.
    expectFailure(normalizeWord(0, word, 10, 1), 2, ndx::errcode::kNormalizeCodePage);
    expectFailure(normalizeWord(37, word, 10, 1), 2, ndx::errcode::kNormalizeCodePage);
    expectFailure(unnormalizeWord(255, word, 10, 1), 2, ndx::errcode::kUnnormalizeCodePage);
    // Three letters normalize to six bytes at two bytes per character, so an area of 5 fails and
    // an area of 6 succeeds.
    expectFailure(normalizeWord(7, word, 5, 1), 101, 1124);
    expectFailure(unnormalizeWord(7, hex("41 01 42 01"), 1, 1), 101, 1632);
    expectSuccess(normalizeWord(7, word, 6, 1));

    NDXStatus st = garbageStatus();
    int32_t length = 0;
    uint8_t out[8];
    // A null word pointer and a null length pointer give the same pointer error.
    NDXnormalizeWord(7, nullptr, 3, out, 8, &length, 1, &st);
    expectFailure({st, "", 0}, 2, ndx::errcode::kNormalizeWordPointer);
    NDXnormalizeWord(7, word.data(), 3, out, 8, nullptr, 1, &st);
    expectFailure({st, "", 0}, 2, ndx::errcode::kNormalizeWordPointer);
    // A negative length is rejected for the word and for the area alike.
    NDXnormalizeWord(7, word.data(), -1, out, 8, &length, 1, &st);
    expectFailure({st, "", 0}, 2, ndx::errcode::kNormalizeWordLength);
    NDXunnormalizeWord(7, word.data(), 2, out, -1, &length, 1, &st);
    expectFailure({st, "", 0}, 2, ndx::errcode::kUnnormalizeWordLength);
    NDXunnormalizeWord(7, word.data(), 2, nullptr, 8, &length, 1, &st);
    expectFailure({st, "", 0}, 2, ndx::errcode::kUnnormalizeWordPointer);
    // An empty word needs no pointer.
    NDXnormalizeWord(7, nullptr, 0, out, 8, &length, 1, &st);
    EXPECT_EQ(st.retcode, 0);
    EXPECT_EQ(length, 0);
}

// The calls keep the trace switch as the last opening call left it.
TEST(NormalizeWordApi, TracesParametersWhileTheTraceIsOn) {
    ndx::testing::ScratchDir dir(/*enter=*/true);
    std::ofstream(ndx::trace::kSwitchFile).put('x');
    // The entry points do not reread the switch, so it has to be refreshed here for the new file
    // to turn the trace on.
    ndx::trace::refreshSwitch();
    ::testing::internal::CaptureStderr();
    normalizeWord(7, hex("61 62"), 8, 1);
    unnormalizeWord(7, hex("41 01"), 8, 1);
    const std::string out = ::testing::internal::GetCapturedStderr();
    // The file is removed and the switch refreshed again, so later tests run without the trace.
    std::remove(ndx::trace::kSwitchFile);
    ndx::trace::refreshSwitch();
    for (const char *expected : {"=== NDXnormalizeWord start ===", " wordp (", " wordlen (", " type (",
                                 "=== NDXnormalizeWord end ===", "=== NDXunnormalizeWord start ===", " normp (",
                                 " normlen (", " (gsp)->retcode ("}) {
        // Only the presence of each marker is checked, not their order or the values traced.
        EXPECT_NE(out.find(expected), std::string::npos) << expected;
    }
}

}  // namespace
