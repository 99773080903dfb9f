// Feeds fuzzed bytes to the reader of BACKREF files, the result files of
// earlier searches that a query names as operands, and the same bytes as a
// query to the scan for the names it gives. The reader either refuses the
// file with the BACKREF codes or a read error, or gives documents in
// ascending order, each with positions and lengths in the ranges of a
// result record and ascending by position and length. Every name taken
// from a query lies between two apostrophes of the query.
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/fuzz_support.h"
#include "search/results/backref_file.h"
#include "search/search_errcodes.h"

namespace {

using ndx::fuzzing::check;

constexpr int32_t kMaxDocno = 2147483646;
constexpr int32_t kMaxPosition = 1073741823;

void checkHits(const ndx::HitList &hits) {
    int32_t previous_docno = -1;
    for (const ndx::DocHits doc : hits) {
        check(doc.docno > previous_docno && doc.docno <= kMaxDocno);
        previous_docno = doc.docno;
        check(!doc.occs.empty());
        for (std::size_t i = 0; i < doc.occs.size(); ++i) {
            const ndx::Occurrence &o = doc.occs[i];
            check(o.position >= 1 && o.position <= kMaxPosition);
            if (i == 0) continue;
            const ndx::Occurrence &p = doc.occs[i - 1];
            check(p.position < o.position || (p.position == o.position && p.length <= o.length));
        }
    }
}

void checkNames(const std::string &query) {
    for (const std::string &name : ndx::backrefNamesOfQuery(query.c_str())) {
        check(name.find('\'') == std::string::npos);
        check(query.find("'" + name + "'") != std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = ndx::fuzzing::scratchFile("result", data, size);
    ndx::HitList hits;
    if (ndx::fuzzing::succeeds({ndx::kBackrefError, ndx::kBackrefContentError, ndx::kReadError},
                               [&] { hits = ndx::readBackrefFile(path); })) {
        checkHits(hits);
    }
    checkNames(std::string(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size)));
    return 0;
}
