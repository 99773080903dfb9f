// Searches through the exported calls on a generated index, per query
// class: 3000 documents of 150 words drawn from 2000 made-up words with
// Zipf-like frequencies (word 0 is in nearly every document, the last ones
// in a few), built once into a temporary directory. One iteration is one
// search into an in-memory result, then the release of the result, through
// one search handle, which keeps the index open between searches; the
// "_opened" variants pass no handle, so every search opens the index anew.
// Reported: the documents and records found (the same in every iteration).
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_index.h"
#include "bench_words.h"
#include "ndx4base.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCodePage = 7;
constexpr int kDocuments = 3000;
constexpr int kWordsPerDocument = 150;
constexpr int kVocabulary = 2000;

using ndx::bench::word;

std::vector<std::string> generatedDocuments() {
    std::mt19937 rng(4711);
    std::vector<double> weights;
    for (int k = 0; k < kVocabulary; ++k) weights.push_back(1.0 / (k + 1));
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::vector<std::string> docs;
    for (int d = 0; d < kDocuments; ++d) {
        std::string text;
        for (int i = 0; i < kWordsPerDocument; ++i) text += (i != 0 ? " " : "") + word(pick(rng));
        docs.push_back(text);
    }
    return docs;
}

// The index "bench" in a temporary directory, removed at exit.
class GeneratedIndex {
public:
    GeneratedIndex() : root_(fs::temp_directory_path() / ("ndx_search_bench_" + std::to_string(::getpid()))) {
        fs::create_directories(root_ / "work");
        const std::vector<std::string> docs = generatedDocuments();
        NDXStatus st{};
        // Case folded when built, as the measured corpora are: a word is
        // then looked up by its one key, not by walking every word key.
        ndx::bench::buildIndex(root_.string(), (root_ / "work").string(), kCodePage, true, docs.size(), 1,
                               [&](std::size_t i) -> const std::string & { return docs[i]; }, st);
        built_ = st.retcode == 0;
    }
    ~GeneratedIndex() { fs::remove_all(root_); }
    GeneratedIndex(const GeneratedIndex &) = delete;
    GeneratedIndex &operator=(const GeneratedIndex &) = delete;

    // Empty when the build failed.
    std::string directory() const { return built_ ? root_.string() : std::string(); }

private:
    fs::path root_;
    bool built_ = false;
};

void Search(benchmark::State &state, const std::string &q, bool keep_handle = true) {
    static const GeneratedIndex index;
    const std::string dir = index.directory();
    if (dir.empty()) {
        state.SkipWithError("index build failed");
        return;
    }
    void *handle = nullptr;
    NDXSearchCond cond{};
    cond.codepage = kCodePage;
    cond.cond_type = NDX_COND_QUERY;
    cond.query = q.c_str();
    cond.mask_limit = INT32_MAX;  // masked words are not cut short
    int32_t docs = 0;
    int32_t records = 0;
    for (auto _ : state) {
        NDXResult r{};
        r.res_type = NDX_RESULT_HANDLE;
        r.res_dataform = 1;
        NDXStatus st{};
        NDXsearchIndex(keep_handle ? &handle : nullptr, "bench", dir.c_str(), nullptr, cond, nullptr, nullptr, nullptr,
                       &r, &st);
        if (st.retcode != 0) {
            state.SkipWithError("search failed");
            break;
        }
        docs = r.result_docnum;
        records = r.result_occnum;
        NDXsearchIndex_ReleaseResult(r.res_handle, &st);
    }
    NDXStatus st{};
    NDXsearchIndex_Release(&handle, &st);
    state.counters["docs"] = docs;
    state.counters["records"] = records;
}

// Frequent and rare words by their rank in the vocabulary.
const std::string kFrequent = word(0);
const std::string kSecond = word(1);
const std::string kRare = word(kVocabulary - 1);

BENCHMARK_CAPTURE(Search, word_freq, kFrequent);
BENCHMARK_CAPTURE(Search, word_rare, kRare);
BENCHMARK_CAPTURE(Search, and2, kFrequent + " * " + kRare);
BENCHMARK_CAPTURE(Search, or2, kFrequent + " + " + kSecond);
BENCHMARK_CAPTURE(Search, phrase, "\"" + kFrequent + " " + kSecond + "\"");
BENCHMARK_CAPTURE(Search, prefix, "wa*");
BENCHMARK_CAPTURE(Search, word_rare_opened, kRare, false);
BENCHMARK_CAPTURE(Search, and2_opened, kFrequent + " * " + kRare, false);
BENCHMARK_CAPTURE(Search, word_freq_opened, kFrequent, false);

}  // namespace

BENCHMARK_MAIN();
