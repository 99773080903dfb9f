// Feeds fuzzed text to the translation of ndx's typed query language. A
// query is either refused with the place of the problem (within the query)
// and how to fix it, or translated into a query that the engine's parser
// takes: never a syntax error of the engine's language, never a result
// file name. Only what the words hold may still be refused by the engine
// (a character it cannot normalize, a mask it does not take, a query
// beyond its size limits). The typed query is UTF-8, as ndx reads it, and
// the engine parses the translation in its UTF-8 code page, where ndx
// passes it on unchanged. Matching levels (~N, and the level for every
// term) are part of the translation too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/fuzz_support.h"
#include "search/results/backref_file.h"
#include "search/query/condition.h"
extern "C" {
#include "query.h"
}

namespace {

using ndx::fuzzing::check;

constexpr uint8_t kUtf8Codepage = 34;
constexpr int32_t kNormalizationError = 101;
constexpr int32_t kMaskError = 111;
constexpr int32_t kQueryLimits = 129;

void checkTakenByTheEngine(const char *engine_query) {
    check(ndx::backrefNamesOfQuery(engine_query).empty());
    NDXSearchCond cond{};
    cond.codepage = kUtf8Codepage;
    cond.cond_type = NDX_COND_QUERY;
    cond.query = engine_query;
    ndx::fuzzing::succeeds({kNormalizationError, kMaskError, kQueryLimits},
                           [&] { ndx::validateSearchCondition(cond); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string typed(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
    QueryError error{};
    // The level every term without its own ~N gets; the input's length picks
    // it, so that the seeds stay plain typed queries.
    const int level = 1 + static_cast<int>(size % 100);
    char *engine_query = query_translate(typed.c_str(), level, &error);
    if (engine_query == nullptr) {
        check(error.offset <= typed.size() && error.problem != nullptr && error.fix != nullptr);
        return 0;
    }
    checkTakenByTheEngine(engine_query);
    std::free(engine_query);
    return 0;
}
