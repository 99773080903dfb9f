// Resource soak of the library through its C interface, one mode per run:
//
//   soak_bench searches [count]      a generated index (1000 documents of
//                                    about 500 bytes), then count searches
//                                    (default 100000) through one kept search
//                                    handle, each into a result handle that
//                                    is opened, read (its first 8 records)
//                                    and released; the open file
//                                    descriptors and the resident memory
//                                    (current and peak) at the start, every
//                                    10000 searches and at the end.
//   soak_bench build [MB] [pool]     a build of about MB megabytes (default
//                                    200) of generated text (documents of
//                                    about 10 KB from 50000 made-up words with
//                                    Zipf-like frequencies, made as the build
//                                    asks for them, so the corpus is never
//                                    held) with a postings pool of pool
//                                    bytes (default 0: the engine's default,
//                                    8 MB for a batch build); the peak
//                                    resident memory before and after, and
//                                    the time.
//
// Lines are Markdown table rows for bench/RESULTS.md. Exit status 1 when a
// call fails.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_index.h"
#include "bench_words.h"
#include "ndx4base.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCodePage = 7;

// Descriptors open in this process.
int openDescriptors() {
    int count = 0;
    DIR *dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (const dirent *e = ::readdir(dir)) count += e->d_name[0] != '.';
    ::closedir(dir);
    return count - 1;  // the directory stream's own
}

// A "VmRSS:"/"VmHWM:" line of /proc/self/status in kB, or -1.
long statusKilobytes(const char *field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    }
    return -1;
}

// A scratch directory with a work directory, removed at the end.
class Scratch {
public:
    Scratch() : root_(fs::temp_directory_path() / ("ndx_soak_" + std::to_string(::getpid()))) {
        fs::create_directories(root_ / "work");
    }
    ~Scratch() { fs::remove_all(root_); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    std::string directory() const { return root_.string(); }
    std::string work() const { return (root_ / "work").string(); }

private:
    fs::path root_;
};

// Word numbers with Zipf-like frequencies over a vocabulary.
class ZipfWords {
public:
    ZipfWords(int vocabulary, unsigned seed) : rng_(seed) {
        std::vector<double> weights;
        for (int k = 0; k < vocabulary; ++k) weights.push_back(1.0 / (k + 1));
        pick_ = std::discrete_distribution<int>(weights.begin(), weights.end());
    }
    // Replaces text by about bytes bytes of words.
    void fill(std::string &text, std::size_t bytes) {
        text.clear();
        while (text.size() < bytes) {
            if (!text.empty()) text += ' ';
            text += ndx::bench::word(pick_(rng_));
        }
    }

private:
    std::mt19937 rng_;
    std::discrete_distribution<int> pick_;
};

void printRow(long searches) {
    std::printf("| %ld | %d | %ld | %ld |\n", searches, openDescriptors(), statusKilobytes("VmRSS:"),
                statusKilobytes("VmHWM:"));
    std::fflush(stdout);
}

int searches(long count) {
    const Scratch scratch;
    ZipfWords words(2000, 4711);
    std::string text;
    NDXStatus st{};
    ndx::bench::buildIndex(scratch.directory(), scratch.work(), kCodePage, true, 1000, 1,
                           [&](std::size_t) -> const std::string & {
                               words.fill(text, 500);
                               return text;
                           },
                           st);
    if (st.retcode != 0) {
        std::fprintf(stderr, "build failed: retcode %d errcode %d\n", st.retcode, st.errcode);
        return 1;
    }
    using ndx::bench::word;
    const std::vector<std::string> queries = {word(0), word(1999), word(0) + " * " + word(1999),
                                              word(0) + " + " + word(1), "\"" + word(0) + " " + word(1) + "\"",
                                              "wa*", word(5) + " - " + word(7)};
    std::printf("| searches | descriptors | VmRSS kB | VmHWM kB |\n|---:|---:|---:|---:|\n");
    printRow(0);
    void *handle = nullptr;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 1; i <= count; ++i) {
        NDXSearchCond cond{};
        cond.codepage = kCodePage;
        cond.cond_type = NDX_COND_QUERY;
        cond.query = queries[static_cast<std::size_t>(i) % queries.size()].c_str();
        cond.mask_limit = INT32_MAX;
        NDXResult r{};
        r.res_type = NDX_RESULT_HANDLE;
        r.res_dataform = 1;
        NDXsearchIndex(&handle, "bench", scratch.directory().c_str(), nullptr, cond, nullptr, nullptr, nullptr, &r,
                       &st);
        if (st.retcode != 0) {
            std::fprintf(stderr, "search %ld failed: retcode %d errcode %d\n", i, st.retcode, st.errcode);
            return 1;
        }
        NDXOcc occs[8];
        NDXsearchIndex_OpenResult(r.res_handle, nullptr, &st);
        NDXsearchIndex_GetResult(r.res_handle, 0, 8, occs, nullptr, nullptr, &st);
        NDXsearchIndex_CloseResult(r.res_handle, nullptr, &st);
        NDXsearchIndex_ReleaseResult(r.res_handle, &st);
        if (i % 10000 == 0) printRow(i);
    }
    NDXsearchIndex_Release(&handle, &st);
    printRow(count);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("\n%ld searches in %.1f s (wall); the last row is after the search handle's release\n", count, seconds);
    return 0;
}

int build(long megabytes, int32_t pool) {
    const Scratch scratch;
    constexpr std::size_t kDocumentBytes = 10000;
    const std::size_t documents = static_cast<std::size_t>(megabytes) * 1000000 / kDocumentBytes;
    ZipfWords words(50000, 1234);
    std::string text;
    std::size_t bytes = 0;
    const long hwm_before = statusKilobytes("VmHWM:");
    const auto start = std::chrono::steady_clock::now();
    NDXStatus st{};
    ndx::bench::buildIndex(scratch.directory(), scratch.work(), kCodePage, true, documents, 1,
                           [&](std::size_t) -> const std::string & {
                               words.fill(text, kDocumentBytes);
                               bytes += text.size();
                               return text;
                           },
                           st, pool);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (st.retcode != 0) {
        std::fprintf(stderr, "build failed: retcode %d errcode %d\n", st.retcode, st.errcode);
        return 1;
    }
    std::uintmax_t index_bytes = 0;
    for (const auto &e : fs::recursive_directory_iterator(fs::path(scratch.directory()) / "bench")) {
        if (e.is_regular_file()) index_bytes += e.file_size();
    }
    std::printf("| corpus | documents | pool | VmHWM before kB | VmHWM after kB | wall | index |\n"
                "|---:|---:|---|---:|---:|---:|---:|\n");
    std::printf("| %.1f MB | %zu | %s | %ld | %ld | %.0f s | %.1f MB |\n", static_cast<double>(bytes) / 1e6, documents,
                pool == 0 ? "default (8 MB)" : (std::to_string(pool) + " bytes").c_str(), hwm_before,
                statusKilobytes("VmHWM:"), seconds, static_cast<double>(index_bytes) / 1e6);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "searches") return searches(argc > 2 ? std::atol(argv[2]) : 100000);
    if (mode == "build") {
        return build(argc > 2 ? std::atol(argv[2]) : 200, argc > 3 ? static_cast<int32_t>(std::atol(argv[3])) : 0);
    }
    std::fprintf(stderr, "usage: soak_bench searches [count] | build [MB] [pool bytes]\n");
    return 2;
}
