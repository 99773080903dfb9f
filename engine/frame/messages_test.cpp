#include "frame/messages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

NDXStatus statusOf(int32_t retcode, int32_t errcode = 0) {
    NDXStatus st{};
    st.retcode = retcode;
    st.errcode = errcode;
    return st;
}

void setName(char (&field)[NDX_FNAME_SIZE], const char *name) {
    std::strncpy(field, name, sizeof field - 1);
}

// UTF-8 text as the Shift-JIS bytes of code page 932, through the system's
// converter rather than the generator's, so the two are checked against
// each other.
std::string toShiftJis(const std::string &utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(utf8.size() * 2 + 16, '\0');
    char *in = const_cast<char *>(utf8.data());
    std::size_t in_left = utf8.size();
    char *dst = out.data();
    std::size_t out_left = out.size();
    const std::size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
    iconv_close(cd);
    EXPECT_NE(rc, static_cast<std::size_t>(-1)) << utf8;
    out.resize(out.size() - out_left);
    return out;
}

struct Case {
    int32_t codepage;
    NDXStatus status;
    std::string expected;
};

NDXStatus renameStatus() {
    NDXStatus st = statusOf(9, 5);
    setName(st.errfname1, "a");
    setName(st.errfname2, "b");
    st.system_errno = 2;
    return st;
}

NDXStatus withRetrieve(int32_t retcode, uint8_t retrieve_status) {
    NDXStatus st = statusOf(retcode);
    st.retrieve_status = retrieve_status;
    return st;
}

NDXStatus fileStatus(int32_t retcode) {
    NDXStatus st = statusOf(retcode, 77);
    setName(st.errfname1, "/ix/doc.K");
    st.system_errno = 13;
    return st;
}

NDXStatus valueStatus(int32_t retcode, int32_t errvalue, int32_t errcode) {
    NDXStatus st = statusOf(retcode, errcode);
    setName(st.errfname1, "stop.txt");
    st.errvalue = errvalue;
    return st;
}

TEST(MessageCatalogue, EnglishTextsWithTheirArguments) {
    const std::vector<Case> cases = {
        {2, statusOf(0), ""},
        {2, withRetrieve(0, 2), ""},
        {2, withRetrieve(0, 3), ""},
        {2, withRetrieve(0, 1), "Search has been stopped because of too many results."},
        {0, statusOf(1, 3), "Codepage parameter cannot be interpreted."},
        {37, statusOf(1, 3), "Codepage parameter cannot be interpreted."},
        {256, statusOf(1, 3), "Codepage parameter cannot be interpreted."},
        {256 + 2, statusOf(1, 3), "Handle error. errcode = 3"},
        {36, statusOf(2, 1507), "Parameter error. errcode = 1507"},
        {2, renameStatus(), "Rename error. From: a  To: b  errcode = 5 errno = 2"},
        {2, fileStatus(5), "/ix/doc.K Write error.errcode = 77 errno = 13"},
        {2, fileStatus(8), "/ix/doc.K Delete error. errcode = 77 erro = 13"},
        {2, fileStatus(140), "Directory /ix/doc.K creation error.errcode = 77 errno = 13"},
        {2, statusOf(129, 296), "Work area overflown due to big data.Error-Number = 296"},
        {2, statusOf(34, 12), "Start position error."},
        {2, statusOf(19, 12), "Unexpected end of file."},
        {2, statusOf(23, 12), "NDX version error. V4_0"},
        {2, statusOf(30, 2147483647), "Document number is too large. Document No. = 2147483647, Max.= 2147483646"},
        {2, statusOf(31, 1073741824), "Document is too large. Number of char. = 1073741824, Max.= 1073741823"},
        {2, statusOf(50, 1229), "This function is not supported. errcode = 1229"},
        {2, valueStatus(151, 12, 3005), "Stopword file stop.txt (line = 12) define error. errcode = 3005"},
        {2, valueStatus(152, -9, 44), "UBM error. File name = stop.txt, UBM error code = -9, errcode = 44"},
        {2, valueStatus(153, 88, 6),
         "This document number has already been used. Document number = 88, errcode = 6"},
        {2, statusOf(115, 4), "NULL must be set in the reserved parameter."},
        {2, statusOf(999, -4), "Error has occurred. (retcode, errcode) = (999, -4)"},
        {2, statusOf(-1, 4), "Error has occurred. (retcode, errcode) = (-1, 4)"},
        {2, statusOf(12, 4), "Error has occurred. (retcode, errcode) = (12, 4)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ndx::messageText(c.codepage, c.status), c.expected)
            << "codepage " << c.codepage << " retcode " << c.status.retcode;
    }
}

TEST(MessageCatalogue, JapaneseTextsAreShiftJis) {
    EXPECT_EQ(ndx::messageText(1, withRetrieve(0, 1)), toShiftJis("検索途中で制限数をこえた結果を切り捨てました。"));
    EXPECT_EQ(ndx::messageText(1, renameStatus()),
              toShiftJis("a から b への名前変更でエラーが発生しました。errcode = 5 errno = 2"));
    EXPECT_EQ(ndx::messageText(1, statusOf(119, 42)),
              toShiftJis("１つの項目番号のデータ数が多過ぎます。エラー番号 = 42"));
    EXPECT_EQ(ndx::messageText(1, statusOf(999, -4)), toShiftJis("その他のエラー。リターンコード = 999, -4"));
    EXPECT_EQ(ndx::messageText(1, statusOf(0)), "");
    EXPECT_EQ(ndx::messageText(257, statusOf(106)), toShiftJis("大／小文字の区別有無の指定に誤りがあります。"));
}

// Every row of the catalogue's source table, in both languages, against a
// reference rendering made with printf and the system's Shift-JIS converter.
TEST(MessageCatalogue, EveryReturnCodeMatchesItsSourceRow) {
    const char *root = std::getenv("NDX_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::ifstream in(std::string(root) + "/engine/frame/messages.tsv");
    ASSERT_TRUE(in.good());
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string key, group, english, japanese;
        std::getline(fields, key, '\t');
        std::getline(fields, group, '\t');
        std::getline(fields, english, '\t');
        std::getline(fields, japanese, '\t');
        if (key == "cut") continue;
        const int32_t retcode = key == "other" ? 77 : std::stoi(key);
        NDXStatus st = statusOf(retcode, 1234);
        setName(st.errfname1, "F1");
        setName(st.errfname2, "F2");
        st.system_errno = 21;
        st.errvalue = 99;
        for (int lang = 0; lang < 2; ++lang) {
            std::string format = lang == 0 ? english : toShiftJis(japanese);
            // The reference passes ints, so every conversion is read as %d.
            for (std::size_t at = format.find("%ld"); at != std::string::npos; at = format.find("%ld", at)) {
                format.erase(at + 1, 1);
            }
            char expected[1024];
            switch (group[0]) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
                case 'E': std::snprintf(expected, sizeof expected, format.c_str(), 1234); break;
                case 'F': std::snprintf(expected, sizeof expected, format.c_str(), "F1", 1234, 21); break;
                case 'R': std::snprintf(expected, sizeof expected, format.c_str(), "F1", "F2", 1234, 21); break;
                case 'N': std::snprintf(expected, sizeof expected, "%s", format.c_str()); break;
                case 'D': std::snprintf(expected, sizeof expected, format.c_str(), 1234, 2147483646); break;
                case 'L': std::snprintf(expected, sizeof expected, format.c_str(), 1234, 1073741823); break;
                case 'V': std::snprintf(expected, sizeof expected, format.c_str(), "V4_0"); break;
                case 'U': std::snprintf(expected, sizeof expected, format.c_str(), "F1", 99, 1234); break;
                case 'X': std::snprintf(expected, sizeof expected, format.c_str(), 99, 1234); break;
                case 'O': std::snprintf(expected, sizeof expected, format.c_str(), retcode, 1234);
                    break;
#pragma GCC diagnostic pop
                default: FAIL() << "unknown group " << group;
            }
            EXPECT_EQ(ndx::messageText(lang == 0 ? 5 : 1, st), expected) << "retcode " << retcode << " lang " << lang;
        }
        ++rows;
    }
    EXPECT_EQ(rows, 68);
}

}  // namespace
