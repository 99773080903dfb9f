// Index building through the exported calls, per benchmark corpus (made by
// ../shared/bench/make-corpora.sh; NDX_BENCH_CORPUS names its directory,
// default /tmp/ndxbench/corpus): every document of the corpus is read into
// memory, then one iteration builds a new index of them with the default
// pool and commits it. Reported: MB/s of input text, the peak RSS of the
// process (kB) and the size of the index (bytes). With NDX_BENCH_KEEP set to
// a directory, each corpus's index is copied there under the corpus's name,
// so that indexes of two builds of the engine can be compared file by file.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_index.h"
#include "ndx4base.h"

namespace {

namespace fs = std::filesystem;

struct Corpus {
    const char *name;
    int codepage;
};

// The corpora and the code page of their encoding.
const Corpus kCorpora[] = {
    {"en-kjv", 7}, {"en-large", 7}, {"ja-euc", 35}, {"ja-sjis", 1},
    {"ja-utf8", 34}, {"zh-gbk", 9}, {"zh-big5", 2},
};

std::string corpusRoot() {
    const char *dir = std::getenv("NDX_BENCH_CORPUS");
    return dir != nullptr ? dir : "/tmp/ndxbench/corpus";
}

std::vector<std::string> readDocuments(const std::string &corpus) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(corpusRoot()) / corpus / "docs";
    if (!fs::is_directory(dir)) return {};
    for (const auto &e : fs::directory_iterator(dir)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> docs;
    for (const fs::path &p : files) {
        std::ifstream in(p, std::ios::binary);
        docs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return docs;
}

uint64_t directorySize(const fs::path &dir) {
    uint64_t bytes = 0;
    for (const auto &e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) bytes += e.file_size();
    }
    return bytes;
}

// Builds the documents into a new index "bench" in out; false on failure.
bool buildIndex(const std::vector<std::string> &docs, int codepage, const std::string &out, const std::string &work,
                std::string &error) {
    NDXStatus st{};
    ndx::bench::buildIndex(out, work, codepage, false, docs.size(), 1,
                           [&docs](std::size_t i) -> const std::string & { return docs[i]; }, st);
    if (st.retcode != 0) error = "retcode " + std::to_string(st.retcode) + " errcode " + std::to_string(st.errcode);
    return st.retcode == 0;
}

void BuildCorpus(benchmark::State &state, Corpus corpus) {
    const std::vector<std::string> docs = readDocuments(corpus.name);
    if (docs.empty()) {
        state.SkipWithError("corpus missing: run ../shared/bench/make-corpora.sh");
        return;
    }
    uint64_t input = 0;
    for (const std::string &d : docs) input += d.size();
    const fs::path root = fs::temp_directory_path() / ("ndx_build_bench." + std::to_string(::getpid()));
    const std::string out = (root / "out").string();
    const std::string work = (root / "work").string();
    uint64_t index_bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root);
        fs::create_directories(out);
        fs::create_directories(work);
        state.ResumeTiming();
        std::string error;
        if (!buildIndex(docs, corpus.codepage, out, work, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        index_bytes = directorySize(fs::path(out) / "bench");
        state.ResumeTiming();
    }
    if (const char *keep = std::getenv("NDX_BENCH_KEEP"); keep != nullptr && index_bytes != 0) {
        const fs::path kept = fs::path(keep) / corpus.name;
        fs::remove_all(kept);
        fs::create_directories(kept.parent_path());
        fs::copy(fs::path(out) / "bench", kept, fs::copy_options::recursive);
    }
    fs::remove_all(root);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input));
    state.counters["input_bytes"] = static_cast<double>(input);
    state.counters["index_bytes"] = static_cast<double>(index_bytes);
    state.counters["peak_rss_kB"] = static_cast<double>(usage.ru_maxrss);
    state.SetLabel(std::string(corpus.name) + ", code page " + std::to_string(corpus.codepage));
}

int registerCorpora() {
    for (const Corpus &c : kCorpora) {
        benchmark::RegisterBenchmark(("BuildIndex/" + std::string(c.name)).c_str(), BuildCorpus, c)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    return 0;
}

const int registered = registerCorpora();

}  // namespace

BENCHMARK_MAIN();
