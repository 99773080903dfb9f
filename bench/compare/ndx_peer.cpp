// Our engine driven the way the comparison drives the peer engines: one
// process builds an index over a directory of documents, another runs a
// query file. Uses only the exported C interface (ndx4base.h), so it
// measures what a caller of the library gets, without the start-up cost of
// one `ndx` process per query.
//
//   ndx_peer build CODEPAGE DOCDIR OUTDIR [--fold-case]
//       -> BUILD <sec> <maxrss_kb> <docs> <bytes> -1
//   ndx_peer query CODEPAGE OUTDIR QUERIES REPS
//       -> Q <class> <count> <mean_usec> per query line, then QRSS <kb>
//   ndx_peer query CODEPAGE OUTDIR QUERIES 0
//       -> D <class> <retcode> <documents> <records> <hash of every record>
//          per query line (to compare the results of two builds)
//
// The index is named "bench" and lives in OUTDIR; documents are the *.txt
// files of DOCDIR in name order, numbered from 0. QUERIES holds lines
// class<TAB>query<TAB>expected with the query already in our query language
// and in the code page's encoding. A query is: search with an in-memory
// result (exact document count, masked words not cut at a mask limit),
// then read the records of the first 10 documents. Each query runs once to warm up, then REPS times; a failing
// query prints count -1 and the engine's message on standard error.
// Times are wall times unless NDX_PEER_CLOCK=cpu asks for CPU time.
// NDX_PEER_RANK=N makes every search a ranked one that keeps the best N
// documents (term frequency and inverse document frequency); the digest
// then covers the ranked result in its delivered order. NDX_PEER_COUNT=1
// asks for counts only (no result records; the digest hashes nothing).
// NDX_PEER_FORM=2 asks for one record per document (data form 2): with
// NDX_PEER_COUNT=1 a search that counts documents only.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../bench_index.h"
#include "ndx4base.h"

namespace {

namespace fs = std::filesystem;

// Wall time, or with NDX_PEER_CLOCK=cpu the CPU time of the process (the
// figure that stays meaningful on a machine shared with other work).
double now() {
    static const bool cpu = [] {
        const char *clock = std::getenv("NDX_PEER_CLOCK");
        return clock != nullptr && std::strcmp(clock, "cpu") == 0;
    }();
    timespec t{};
    clock_gettime(cpu ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long maxrssKb() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

// The engine's message in English (any code page but 1 selects English).
std::string message(const NDXStatus &st) {
    char text[NDX_MESSAGE_BUFFER_SIZE];
    NDXgetMessage(7, &st, text);
    return std::string(text) + " (" + std::to_string(st.retcode) + "/" + std::to_string(st.errcode) + ")";
}

std::vector<fs::path> documentFiles(const fs::path &dir) {
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(dir)) {
        if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int build(int codepage, const fs::path &docdir, const fs::path &outdir, bool fold_case) {
    const double t0 = now();
    const fs::path work = outdir / "work";
    fs::create_directories(work);
    const std::vector<fs::path> files = documentFiles(docdir);
    long bytes = 0;
    std::string text;
    NDXStatus st{};
    ndx::bench::buildIndex(outdir.string(), work.string(), codepage, fold_case, files.size(), 0,
                           [&](std::size_t i) -> const std::string & {
                               text = slurp(files[i]);
                               bytes += static_cast<long>(text.size());
                               return text;
                           },
                           st);
    if (st.retcode != 0) {
        std::fprintf(stderr, "build: %s\n", message(st).c_str());
        return 1;
    }
    fs::remove_all(work);
    std::printf("BUILD\t%.3f\t%ld\t%zu\t%ld\t-1\n", now() - t0, maxrssKb(), files.size(), bytes);
    return 0;
}

// The best documents a ranked search keeps (NDX_PEER_RANK); 0 for an
// unranked search.
int32_t rankCount() {
    static const int32_t count = [] {
        const char *rank = std::getenv("NDX_PEER_RANK");
        return rank != nullptr ? std::atoi(rank) : 0;
    }();
    return count;
}

// Whether searches ask for counts only (NDX_PEER_COUNT=1).
bool countOnly() {
    static const bool count = [] {
        const char *only = std::getenv("NDX_PEER_COUNT");
        return only != nullptr && std::strcmp(only, "1") == 0;
    }();
    return count;
}

// The result's data form (NDX_PEER_FORM): 2 keeps one record per document.
char dataForm() {
    static const char form = [] {
        const char *f = std::getenv("NDX_PEER_FORM");
        return f != nullptr && std::strcmp(f, "2") == 0 ? '\2' : '\1';
    }();
    return form;
}

// A search with an in-memory result of the query.
NDXResult search(void **handle, int codepage, const std::string &outdir, const std::string &q, NDXStatus &st) {
    NDXSearchCond cond{};
    cond.codepage = static_cast<uint8_t>(codepage);
    cond.cond_type = NDX_COND_QUERY;
    cond.query = q.c_str();
    // No cut of masked words: prefix counts are exact, as the peers' are.
    cond.mask_limit = INT32_MAX;
    NDXResult r{};
    r.res_type = countOnly() ? NDX_RESULT_COUNT : NDX_RESULT_HANDLE;
    r.res_dataform = dataForm();
    NDXRankInfo rank{};
    rank.rankcount = rankCount();
    rank.weight_option = NDX_RANK_TF | NDX_RANK_IDF;
    NDXsearchIndex(handle, "bench", outdir.c_str(), nullptr, cond, rank.rankcount > 0 ? &rank : nullptr, nullptr,
                   nullptr, &r, &st);
    return r;
}

// One query: exact count, then the records of the first 10 documents.
long runQuery(void **handle, int codepage, const std::string &outdir, const std::string &q, bool report) {
    NDXStatus st{};
    NDXResult r = search(handle, codepage, outdir, q, st);
    if (st.retcode != 0) {
        if (report) std::fprintf(stderr, "query %s: %s\n", q.c_str(), message(st).c_str());
        return -1;
    }
    if (countOnly()) return r.result_docnum;
    NDXsearchIndex_OpenResult(r.res_handle, nullptr, &st);
    for (int32_t d = 0; st.retcode == 0 && d < std::min<int32_t>(10, r.result_docnum); ++d) {
        NDXOcc *occ = nullptr;
        int32_t n = 0;
        NDXsearchIndex_LookResult_Doc(r.res_handle, d, &occ, &n, nullptr, nullptr, &st);
    }
    NDXsearchIndex_CloseResult(r.res_handle, nullptr, &st);
    NDXsearchIndex_ReleaseResult(r.res_handle, &st);
    return r.result_docnum;
}

// One query's digest: retcode, documents, records and the FNV-1a hash of
// every record (document, position, length, quality), so that two builds
// of the engine can be shown to give the same results.
void digestQuery(void **handle, int codepage, const std::string &outdir, const std::string &cls, const std::string &q) {
    NDXStatus st{};
    NDXResult r = search(handle, codepage, outdir, q, st);
    uint64_t hash = 14695981039346656037u;
    if (st.retcode == 0 && !countOnly()) {
        std::vector<NDXOcc> occs(static_cast<std::size_t>(r.result_occnum));
        NDXsearchIndex_OpenResult(r.res_handle, nullptr, &st);
        if (!occs.empty()) NDXsearchIndex_GetResult(r.res_handle, 0, r.result_occnum, occs.data(), nullptr, nullptr, &st);
        for (const NDXOcc &o : occs) {
            const int32_t fields[4] = {o.docno, o.position, o.length, o.quality};
            unsigned char bytes[sizeof fields];
            std::memcpy(bytes, fields, sizeof fields);
            for (const unsigned char b : bytes) hash = (hash ^ b) * 1099511628211u;
        }
        NDXsearchIndex_CloseResult(r.res_handle, nullptr, &st);
        NDXsearchIndex_ReleaseResult(r.res_handle, &st);
    }
    std::printf("D\t%s\t%d\t%d\t%d\t%016llx\n", cls.c_str(), st.retcode, r.result_docnum, r.result_occnum,
                static_cast<unsigned long long>(hash));
}

// Runs every query of the file (timed, or digested when reps is 0).
int query(int codepage, const std::string &outdir, const char *queries, int reps) {
    std::ifstream in(queries, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", queries);
        return 1;
    }
    void *handle = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab + 1);
        if (tab == std::string::npos) continue;
        const std::string cls = line.substr(0, tab);
        const std::string q = line.substr(tab + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab - 1);
        if (reps == 0) {
            digestQuery(&handle, codepage, outdir, cls, q);
            continue;
        }
        long count = runQuery(&handle, codepage, outdir, q, true);  // warm-up
        const double t0 = now();
        for (int r = 0; r < reps; ++r) count = runQuery(&handle, codepage, outdir, q, false);
        std::printf("Q\t%s\t%ld\t%.1f\n", cls.c_str(), count, (now() - t0) * 1e6 / reps);
    }
    NDXStatus st{};
    NDXsearchIndex_Release(&handle, &st);
    if (reps != 0) std::printf("QRSS\t%ld\n", maxrssKb());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 5 && std::strcmp(argv[1], "build") == 0) {
        const bool fold = argc >= 6 && std::strcmp(argv[5], "--fold-case") == 0;
        return build(std::atoi(argv[2]), argv[3], argv[4], fold);
    }
    if (argc == 6 && std::strcmp(argv[1], "query") == 0) {
        return query(std::atoi(argv[2]), argv[3], argv[4], std::atoi(argv[5]));
    }
    std::fprintf(stderr, "usage: ndx_peer build CODEPAGE DOCDIR OUTDIR [--fold-case]\n"
                         "       ndx_peer query CODEPAGE OUTDIR QUERIES REPS\n");
    return 2;
}
