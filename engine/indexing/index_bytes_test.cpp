// The bytes of built indexes against digests recorded from the build as it
// was before its pool sort and flush were reworked for speed: any change to
// the order of keys or postings, to how sections are written and merged, or
// to the X-index shows up here as a changed file. Each case builds through
// the exported calls with a small pool, so that it flushes many times and
// merges levels.
//
// The digest of an index is FNV-1a over every file's relative name, size
// and bytes, sorted by name, with the write time of key file headers
// (offset 88, 4 bytes) left out. To record the digests again (only when the
// file bytes are meant to change), run with NDX_PRINT_INDEX_DIGESTS=1 and
// copy the printed lines into kCases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "indexing/build_api_fixture.h"
#include "indexing/build_handle.h"

namespace {

using ndx::testing::BuildApiTest;
using ndx::testing::Doc;

// Offset and size of the write time in a key file header.
constexpr std::size_t kWriteTimeOffset = 88;
constexpr std::size_t kWriteTimeSize = 4;

struct Fnv {
    uint64_t value = 1469598103934665603ull;
    void add(const void *data, std::size_t n) {
        const auto *p = static_cast<const uint8_t *>(data);
        for (std::size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
};

std::vector<uint8_t> readFile(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file that starts a key file: key files of a committed half are named
// ndx.?EY (one letter per pair), as an ordinary file or as a directory of
// pieces whose piece 0000 holds the header.
bool isKeyFile(const std::filesystem::path &p) {
    const auto keyName = [](const std::filesystem::path &n) {
        const std::string ext = n.extension().string();
        return ext.size() == 4 && ext.ends_with("EY");
    };
    return keyName(p) || (p.filename() == "0000" && keyName(p.parent_path()));
}

// One line per file ("name size digest"), then the digest of them all.
struct IndexDigest {
    std::vector<std::string> files;
    uint64_t all = 0;
};

IndexDigest digestOf(const std::string &dir) {
    std::vector<std::filesystem::path> paths;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) paths.push_back(e.path());
    }
    std::sort(paths.begin(), paths.end());
    IndexDigest d;
    Fnv all;
    for (const auto &p : paths) {
        // The lock file beside the index holds the readers' registration
        // (a count of switch-overs), not index content: it is digested as
        // empty, so the digests cover only the index's own bytes.
        std::vector<uint8_t> bytes = p.extension() == ".ndxlock" ? std::vector<uint8_t>{} : readFile(p);
        if (isKeyFile(p) && bytes.size() >= kWriteTimeOffset + kWriteTimeSize) {
            std::fill_n(bytes.begin() + kWriteTimeOffset, kWriteTimeSize, 0);
        }
        const std::string name = std::filesystem::relative(p, dir).string();
        Fnv one;
        one.add(bytes.data(), bytes.size());
        char line[160];
        std::snprintf(line, sizeof line, "%s %zu %016llx", name.c_str(), bytes.size(),
                      static_cast<unsigned long long>(one.value));
        d.files.push_back(line);
        all.add(line, std::strlen(line) + 1);
    }
    d.all = all.value;
    return d;
}

// Words of 1 to 15 letters from a vocabulary of skewed frequencies (long
// words make multi-record keys and X-index entries), numbers, sentence
// ends, and in the wide code page Japanese characters, which index as grams.
std::string randomText(std::mt19937 &engine, int words, bool japanese) {
    const auto rng = [&] { return static_cast<uint32_t>(engine()); };
    static const char *const kKana[] = {"\xe3\x81\x82", "\xe3\x81\x84", "\xe6\x97\xa5", "\xe6\x9c\xac",
                                        "\xe8\xaa\x9e", "\xe3\x82\xa2", "\xe3\x83\xb3"};
    std::string text;
    for (int w = 0; w < words; ++w) {
        const uint32_t pick = rng() % 1000;
        const uint32_t word = pick < 600 ? pick % 40 : pick < 900 ? rng() % 600 : rng() % 20000;
        if (japanese && rng() % 4 == 0) {
            for (uint32_t c = 0; c < 1 + word % 6; ++c) text += kKana[(word + c * 3) % 7];
        } else if (word % 97 == 5) {
            text += std::to_string(word * 37);
        } else {
            std::mt19937 spelling(word);
            const auto spell = [&] { return static_cast<uint32_t>(spelling()); };
            const uint32_t length = 1 + spell() % (word < 40 ? 4 : 15);
            for (uint32_t c = 0; c < length; ++c) text += static_cast<char>((c == 0 && word % 5 == 0 ? 'A' : 'a') + spell() % 26);
        }
        text += rng() % 13 == 0 ? ". " : " ";
    }
    return text;
}

struct Shape {
    const char *name;
    uint8_t purpose;  // 1 text, 2 items
    uint8_t codepage;
    uint8_t gram_length;
    int32_t pool_bytes;
    int documents;
    int words;              // per document, before variation
    bool extend_and_delete; // a second build adds documents, then some are deleted
    uint64_t digest;        // of the whole output directory
};

// clang-format off
const Shape kShapes[] = {
    // name                  purpose cp  gram pool    docs words extend digest
    {"one-section",          1,      1,  2,   4000000, 60,  40,   false, 0xc1451d91ff3919cbull},
    {"many-flushes-levels",  1,      1,  2,   8192,    300, 70,   false, 0xe3235ec3af9197cdull},
    {"long-documents",       1,      1,  3,   8192,    6,   4000, false, 0x8510733ad7381630ull},
    {"wide-characters",      1,      34, 2,   8192,    200, 50,   false, 0xd91f77548d4f15dbull},
    {"extended-and-deleted", 1,      1,  1,   16384,   150, 60,   true,  0xa555221df3262487ull},
    {"items",                2,      1,  2,   8192,    400, 6,    false, 0x00b9b090b63fe1d1ull},
};
// clang-format on

class IndexBytesTest : public BuildApiTest, public ::testing::WithParamInterface<Shape> {
protected:
    std::vector<Doc> documents(std::mt19937 &rng, const Shape &s, int32_t first) {
        std::vector<Doc> docs;
        for (int i = 0; i < s.documents; ++i) {
            const int words = s.words / 2 + static_cast<int>(rng() % static_cast<uint32_t>(s.words));
            docs.push_back({first + i * 2, randomText(rng, words, s.codepage == 34)});
        }
        return docs;
    }

    // Item documents: numeric and character items of a few item numbers.
    void buildItems(std::mt19937 &rng, const Shape &s, const NDXCreateParm &parm, const NDXSysParm &sys) {
        void *h = init('N', &parm, &sys);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        for (int d = 0; d < s.documents; ++d) {
            std::vector<std::string> texts;
            for (int i = 0; i < s.words; ++i) texts.push_back(randomText(rng, 1 + static_cast<int>(rng() % 3), false));
            std::vector<NDXItem> items;
            for (int i = 0; i < s.words; ++i) {
                const auto number = static_cast<int16_t>(1 + rng() % 5);
                if (rng() % 2 == 0) {
                    items.push_back(ndx::testing::numericItem(number, static_cast<double>(rng() % 50) / 4 - 3));
                } else {
                    items.push_back(ndx::testing::characterItem(number, texts[static_cast<std::size_t>(i)].c_str()));
                }
            }
            NDXcreateItemIndexOneDoc(h, 1 + d, static_cast<int32_t>(items.size()), items.data(), &st_);
            ASSERT_EQ(st_.retcode, 0) << "document " << d << ": " << st_.errcode;
        }
        NDXcreateIndexLast(h, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDXcreateIndexTerm(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    }

    void buildShape(const Shape &s) {
        std::mt19937 rng(12345);
        NDXCreateParm parm = ndx::testing::createParm(s.purpose, s.gram_length, s.codepage);
        NDXSysParm sys{};
        sys.poolsize = s.pool_bytes;
        sys.poolsizedelta = 8192;
        sys.displaylog = 'N';
        sys.nocancel = 'N';
        if (s.purpose == 2) {
            buildItems(rng, s, parm, sys);
            return;
        }
        build('N', documents(rng, s, 1), &parm, &sys);
        if (!s.extend_and_delete) return;
        build('A', documents(rng, s, 2 * s.documents + 1), &parm, &sys);
        std::vector<int32_t> deleted;
        for (int32_t d = 1; d < 4 * s.documents; d += 7) deleted.push_back(d);
        void *h = nullptr;
        NDXdeleteDoc(&h, "ix", out_.c_str(), work_.c_str(), deleted.data(), static_cast<int32_t>(deleted.size()),
                     nullptr, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDXdeleteDocFinish(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        // A third build over the deletions: the supplementary half is merged
        // with its deletion list.
        build('A', documents(rng, s, 4 * s.documents + 1), &parm, &sys);
    }
};

TEST_P(IndexBytesTest, FilesMatchTheRecordedDigest) {
    const Shape &s = GetParam();
    ASSERT_NO_FATAL_FAILURE(buildShape(s));
    const IndexDigest d = digestOf(out_);
    ASSERT_FALSE(d.files.empty());
    if (std::getenv("NDX_PRINT_INDEX_DIGESTS") != nullptr) {
        for (const std::string &f : d.files) std::printf("  %s: %s\n", s.name, f.c_str());
        std::printf("%s 0x%016llxull\n", s.name, static_cast<unsigned long long>(d.all));
    }
    std::string listing;
    for (const std::string &f : d.files) listing += f + "\n";
    EXPECT_EQ(d.all, s.digest) << s.name << " files:\n" << listing;
}

INSTANTIATE_TEST_SUITE_P(Shapes, IndexBytesTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape> &shape) {
                             std::string name = shape.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Builds on the calling thread alone and with flushes on a second thread
// give the same files: one random corpus of text and items in one index
// (several flushes and level merges in each part), extended, with
// deletions, and extended again over them.
struct ThreadCase {
    const char *name;
    uint32_t seed;
    int32_t pool_bytes;
    uint8_t codepage;
    int documents;
    int words;  // per document, before variation
};

// clang-format off
const ThreadCase kThreadCases[] = {
    // name                seed  pool    cp  docs words
    {"tiny-pool-levels",   1,    8192,   1,  300, 60},
    {"larger-pool",        7,    65536,  1,  500, 120},
    {"wide-characters",    23,   8192,   34, 200, 50},
};
// clang-format on

// NDX_BUILD_THREADS for the scope: "1" or unset.
class ThreadSetting {
public:
    explicit ThreadSetting(bool single) {
        if (single) {
            ::setenv(ndx::kBuildThreadsVariable, "1", 1);
        } else {
            ::unsetenv(ndx::kBuildThreadsVariable);
        }
    }
    ~ThreadSetting() { ::unsetenv(ndx::kBuildThreadsVariable); }
    ThreadSetting(const ThreadSetting &) = delete;
    ThreadSetting &operator=(const ThreadSetting &) = delete;
};

class ThreadedBuildTest : public BuildApiTest, public ::testing::WithParamInterface<ThreadCase> {
protected:
    void addDocument(void *h, std::mt19937 &rng, const ThreadCase &c, int32_t docno) {
        const int words = c.words / 2 + static_cast<int>(rng() % static_cast<uint32_t>(c.words));
        addDoc(h, {docno, randomText(rng, words, c.codepage == 34)});
        ASSERT_EQ(st_.retcode, 0) << "document " << docno << ": " << st_.errcode;
        std::vector<std::string> texts;
        std::vector<NDXItem> items;
        const int count = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < count; ++i) texts.push_back(randomText(rng, 1 + static_cast<int>(rng() % 3), false));
        for (int i = 0; i < count; ++i) {
            const auto number = static_cast<int16_t>(1 + rng() % 5);
            if (rng() % 2 == 0) {
                items.push_back(ndx::testing::numericItem(number, static_cast<double>(rng() % 50) / 4 - 3));
            } else {
                items.push_back(ndx::testing::characterItem(number, texts[static_cast<std::size_t>(i)].c_str()));
            }
        }
        NDXcreateItemIndexOneDoc(h, docno, static_cast<int32_t>(items.size()), items.data(), &st_);
        ASSERT_EQ(st_.retcode, 0) << "items of document " << docno << ": " << st_.errcode;
    }

    void buildRun(std::mt19937 &rng, const ThreadCase &c, char operation, int32_t first, bool single) {
        NDXCreateParm parm = ndx::testing::createParm(3, 2, c.codepage);
        NDXSysParm sys{};
        sys.poolsize = c.pool_bytes;
        sys.poolsizedelta = 8192;
        sys.displaylog = 'N';
        sys.nocancel = 'N';
        void *h = init(operation, &parm, &sys);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        ndx::BuildHandle *handle = ndx::validBuildHandle(h);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->text->pipelined(), !single);
        EXPECT_EQ(handle->item->pipelined(), !single);
        for (int i = 0; i < c.documents; ++i) ASSERT_NO_FATAL_FAILURE(addDocument(h, rng, c, first + i * 2));
        NDXcreateIndexLast(h, &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
        NDXcreateIndexTerm(h, 'G', &st_);
        ASSERT_EQ(st_.retcode, 0) << st_.errcode;
    }

    // Three builds and a deletion into out_; returns the digest.
    IndexDigest buildAll(const ThreadCase &c, bool single) {
        const ThreadSetting setting(single);
        std::mt19937 rng(c.seed);
        const int n = c.documents;
        EXPECT_NO_FATAL_FAILURE(buildRun(rng, c, 'N', 1, single));
        EXPECT_NO_FATAL_FAILURE(buildRun(rng, c, 'A', 2 * n + 1, single));
        std::vector<int32_t> deleted;
        for (int32_t d = 1; d < 4 * n; d += 5) deleted.push_back(d);
        void *h = nullptr;
        NDXdeleteDoc(&h, "ix", out_.c_str(), work_.c_str(), deleted.data(), static_cast<int32_t>(deleted.size()),
                     nullptr, &st_);
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        NDXdeleteDocFinish(h, 'G', &st_);
        EXPECT_EQ(st_.retcode, 0) << st_.errcode;
        EXPECT_NO_FATAL_FAILURE(buildRun(rng, c, 'A', 4 * n + 1, single));
        return digestOf(out_);
    }
};

TEST_P(ThreadedBuildTest, SecondThreadWritesTheSameFiles) {
    const ThreadCase &c = GetParam();
    const IndexDigest single = buildAll(c, true);
    ASSERT_FALSE(HasFailure());
    std::filesystem::remove_all(out_);
    std::filesystem::create_directories(out_);
    const IndexDigest threaded = buildAll(c, false);
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(single.files.empty());
    EXPECT_EQ(threaded.files, single.files);
    EXPECT_EQ(threaded.all, single.all);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadedBuildTest, ::testing::ValuesIn(kThreadCases),
                         [](const ::testing::TestParamInfo<ThreadCase> &c) {
                             std::string name = c.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The digest tells apart what the cases rely on it to tell apart: the
// same bytes under another write time agree, one changed byte elsewhere
// does not.
TEST_F(BuildApiTest, IndexDigestIgnoresOnlyTheHeaderWriteTime) {
    build('N', {{1, "alpha beta. gamma"}, {2, "beta delta"}});
    const IndexDigest before = digestOf(out_);
    std::filesystem::path key_file;
    for (const auto &e : std::filesystem::recursive_directory_iterator(out_)) {
        if (e.is_regular_file() && isKeyFile(e.path())) key_file = e.path();
    }
    ASSERT_FALSE(key_file.empty());
    std::vector<uint8_t> bytes = readFile(key_file);
    ASSERT_GT(bytes.size(), kWriteTimeOffset + kWriteTimeSize);
    const auto write = [&] {
        std::ofstream out(key_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    bytes[kWriteTimeOffset + 1] ^= 0x5A;
    write();
    EXPECT_EQ(digestOf(out_).all, before.all);
    bytes[kWriteTimeOffset + kWriteTimeSize] ^= 1;
    write();
    EXPECT_NE(digestOf(out_).all, before.all);
}

}  // namespace
