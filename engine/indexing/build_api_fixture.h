// Test fixture of the exported build calls: a scratch directory that is the
// current directory (so "NDXSYS" and "NDXtrc" are the test's own), an
// output and a work directory, and helpers that build small indexes and
// read them back through the storage layer.
#ifndef NDX_INDEXING_BUILD_API_FIXTURE_H
#define NDX_INDEXING_BUILD_API_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "indexing/build_test_support.h"
#include "frame/test_support.h"
#include "ndx_build.h"
#include "storage/index_reader.h"
#include "text/normalize.h"

namespace ndx::testing {

// Create parameters of a build: the given purpose, code page and gram
// length, everything else at its default.
inline NDXCreateParm createParm(uint8_t purpose = 1, uint8_t gram_length = 2, uint8_t codepage = 1) {
    NDXCreateParm p{};
    p.index_type = gram_length;
    p.codepage = codepage;
    p.index_purpose = purpose;
    p.block_threshold = -1;
    p.block_size = 0xFFFF;
    return p;
}

// A numeric item and a character item of a document.
inline NDXItem numericItem(int16_t number, double value) {
    NDXItem i{};
    i.item_number = number;
    i.item_type = 'N';
    i.num_value = value;
    return i;
}

inline NDXItem characterItem(int16_t number, const char *text) {
    NDXItem i{};
    i.item_number = number;
    i.item_type = 'C';
    i.char_ptr = text;
    i.char_len = static_cast<int16_t>(std::strlen(text));
    return i;
}

struct Doc {
    int32_t docno;
    std::string text;
    uint16_t type = NDX_DOC_NEW;
};

class BuildApiTest : public ::testing::Test {
protected:
    BuildApiTest() : dir_(true), out_(dir_.file("out")), work_(dir_.file("work")) {
        std::filesystem::create_directories(out_);
        std::filesystem::create_directories(work_);
    }

    // Opens a build; the status is checked by the caller.
    void *init(char operation, const NDXCreateParm *parm = nullptr, const NDXSysParm *sys = nullptr,
               const char *name = "ix") {
        void *h = nullptr;
        NDXcreateIndexInit(&h, name, out_.c_str(), work_.c_str(), operation, batchonline_, parm, sys, &currmaxdoc_,
                           &st_);
        return h;
    }

    void addDoc(void *h, const Doc &d) {
        int32_t start = 0;
        NDXDocInfo info{};
        info.usDocType = d.type;
        NDXcreateIndexOneDocExt(h, d.text.data(), static_cast<int32_t>(d.text.size()), d.docno, &start, nullptr, &info,
                                &st_);
    }

    // A whole build; every call must succeed.
    void build(char operation, const std::vector<Doc> &docs, const NDXCreateParm *parm = nullptr,
               const NDXSysParm *sys = nullptr) {
        void *h = init(operation, parm, sys);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        for (const Doc &d : docs) {
            addDoc(h, d);
            ASSERT_EQ(st_.retcode, 0) << "document " << d.docno << ": " << st_.errcode;
        }
        NDXcreateIndexLast(h, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDXcreateIndexTerm(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    }

    // The keys of one half's primary pair with their postings.
    std::map<StoredKey, DocPositions> half(bool main = true, const IndexPart &part = kTextPart) {
        IndexReader reader = IndexReader::open("ix", out_, part);
        OpenHalf *h = main ? &reader.mainHalf() : reader.supplementaryHalf();
        if (h == nullptr) return {};
        return positionsOf(h->primary);
    }

    // Every file and directory below dir, relative to it.
    static std::vector<std::string> entries(const std::string &dir) {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::recursive_directory_iterator(dir)) {
            names.push_back(std::filesystem::relative(e.path(), dir).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDir dir_;
    std::string out_;
    std::string work_;
    NDXStatus st_{};
    int32_t currmaxdoc_ = 0;
    char batchonline_ = 'B';
};

// The normalized characters of text in a code page (the text subsystem's
// word normalization, nothing trimmed).
inline std::vector<uint8_t> chars(const std::string &text, int codepage = 1) {
    std::vector<uint8_t> out(text.size() * 3 + 8);
    OutputArea area{out.data(), out.size()};
    normalizeText(codepage, std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(text.data()), text.size()), 0,
                  area);
    out.resize(area.length);
    return out;
}

// A distinct word of letters only for each n (a letter run is one word).
inline std::string letterWord(int n) {
    std::string w = "w";
    do {
        w += static_cast<char>('a' + n % 26);
        n /= 26;
    } while (n > 0);
    return w;
}

inline StoredKey word(const std::string &ascii) { return {'V', chars(ascii)}; }
inline StoredKey gram(const std::string &ascii) { return {'F', chars(ascii)}; }
inline StoredKey slot(uint8_t kind) { return {'S', {kind}}; }

}  // namespace ndx::testing

#endif  // NDX_INDEXING_BUILD_API_FIXTURE_H
