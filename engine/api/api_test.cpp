// The public records as C and C++ see them, and the compatibility entry
// points through the exported interface.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "ndx4base.h"

extern "C" size_t c_status_size(void);
extern "C" size_t c_status_offset(int field);
extern "C" size_t c_cnet_size(int record);
extern "C" size_t c_cnet_offset(int field);

namespace {

TEST(StatusRecord, LayoutIsTheSameInCAndCpp) {
    // Offsets of the 488-byte record: two 32-bit codes, two note bytes and
    // two alignment bytes, two 224-byte names, errno, errvalue, 20 reserved.
    const std::size_t expected[] = {0, 4, 8, 9, 12, 236, 460, 464, 468};
    EXPECT_EQ(c_status_size(), 488u);
    for (int field = 0; field < 9; ++field) EXPECT_EQ(c_status_offset(field), expected[field]) << field;
}

TEST(ThesaurusRecords, LayoutIsTheSameInCAndCpp) {
    const std::size_t sizes[] = {sizeof(CnetStatus),      sizeof(CnetCodepage),      sizeof(CnetOptions),
                                 sizeof(CnetInfo),        sizeof(CnetBaseWord),      sizeof(CnetResultItem),
                                 sizeof(CnetDumpRequest), sizeof(CnetExpandOptions), sizeof(CnetInput),
                                 sizeof(CnetReferRequest)};
    const std::size_t fixed[] = {544, 16, 16, 88, 80, 192, 80, 32};
    for (int record = 0; record < 10; ++record) EXPECT_EQ(c_cnet_size(record), sizes[record]) << record;
    for (int record = 0; record < 8; ++record) EXPECT_EQ(sizes[record], fixed[record]) << record;
    const std::size_t offsets[] = {offsetof(CnetStatus, line),          offsetof(CnetStatus, fname2),
                                   offsetof(CnetStatus, more),          offsetof(CnetResultItem, level),
                                   offsetof(CnetResultItem, relation),  offsetof(CnetResultItem, parent),
                                   offsetof(CnetReferRequest, user_count), offsetof(CnetReferRequest, max_results),
                                   offsetof(CnetInput, file_name),      offsetof(CnetBaseWord, mask)};
    // The pointer-free records keep their documented offsets.
    const std::size_t documented[] = {8, 268, 524, 132, 144, 160, 16};
    for (int field = 0; field < 10; ++field) EXPECT_EQ(c_cnet_offset(field), offsets[field]) << field;
    for (int field = 0; field < 7; ++field) EXPECT_EQ(offsets[field], documented[field]) << field;
    EXPECT_EQ(offsetof(CnetBaseWord, mask), 68u);
}

NDXStatus garbageStatus() {
    NDXStatus st;
    std::memset(&st, 0xA5, sizeof st);
    return st;
}

TEST(CompatibilityEntryPoints, ReportNotSupportedWithTheirOwnErrcode) {
    NDXStatus st = garbageStatus();
    EXPECT_EQ(NDXcreateIndexPluralDoc(reinterpret_cast<void *>(0x1234), 7, "x", nullptr, &st), -1);
    EXPECT_EQ(st.retcode, 50);
    EXPECT_EQ(st.errcode, 1229);

    st = garbageStatus();
    EXPECT_EQ(NDXcreateItemIndexPluralDoc(nullptr, -3, nullptr, "y", &st), -1);
    EXPECT_EQ(st.retcode, 50);
    EXPECT_EQ(st.errcode, 1230);

    st = garbageStatus();
    NDXcreateIndexLastMerge(nullptr, nullptr, nullptr, &st);
    EXPECT_EQ(st.retcode, 50);
    EXPECT_EQ(st.errcode, 1227);

    st = garbageStatus();
    NDXcreateIndexTermMerge(nullptr, nullptr, nullptr, &st);
    EXPECT_EQ(st.retcode, 50);
    EXPECT_EQ(st.errcode, 1228);
    // Everything but the two codes was cleared.
    NDXStatus expected;
    std::memset(&expected, 0, sizeof expected);
    expected.retcode = 50;
    expected.errcode = 1228;
    EXPECT_EQ(std::memcmp(&st, &expected, sizeof st), 0);
}

TEST(GetMessage, WritesNoMoreThanTheDocumentedBuffer) {
    NDXStatus st{};
    st.retcode = 9;
    std::memset(st.errfname1, 'a', sizeof st.errfname1 - 1);
    std::memset(st.errfname2, 'b', sizeof st.errfname2 - 1);
    st.errcode = -2147483647 - 1;
    st.system_errno = -2147483647 - 1;
    char buffer[NDX_MESSAGE_BUFFER_SIZE + 16];
    std::memset(buffer, 0x7E, sizeof buffer);
    NDXgetMessage(1, &st, buffer);
    const std::size_t len = std::strlen(buffer);
    EXPECT_LT(len, static_cast<std::size_t>(NDX_MESSAGE_BUFFER_SIZE));
    for (std::size_t i = NDX_MESSAGE_BUFFER_SIZE; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0x7E);
    // Both names made it into the text whole.
    EXPECT_NE(std::string(buffer).find(std::string(223, 'a')), std::string::npos);
    EXPECT_NE(std::string(buffer).find(std::string(223, 'b')), std::string::npos);
}

}  // namespace
