// Random bytes as the four files of a dictionary: decoding must either
// fail with a corruption code or give a dictionary whose every number is
// inside it, so that verification, dumping and walks over it stay in
// bounds. The first four bytes of the input give the sizes of the first
// three files (the rest is the fourth).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "thesaurus/cnet_status.h"
#include "thesaurus/dictionary.h"
#include "thesaurus/maintenance.h"
#include "thesaurus/refer.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 4) return 0;
    std::span<const uint8_t> rest(data + 4, size - 4);
    ndx::cnet::DictSpans files;
    for (int i = 0; i < 3; ++i) {
        const std::size_t n = std::min<std::size_t>(rest.size(), data[i] * 4u);
        files[i] = rest.first(n);
        rest = rest.subspan(n);
    }
    files[3] = rest;
    const ndx::cnet::Output quiet;
    try {
        const ndx::cnet::Dictionary dict = ndx::cnet::decodeDictionary(files);
        for (const ndx::cnet::DictWord &w : dict.words) {
            for (const auto &r : w.relations) check(r.target < dict.words.size());
            for (uint32_t g : w.groups) check(g < dict.groups.size());
        }
        try {
            ndx::cnet::verifyRecords(dict, quiet);
        } catch (const ndx::cnet::CnetError &e) {
            check(e.status().retcode == ndx::cnet::kIntegrityLost);
        }
        if (!dict.words.empty()) {
            CnetReferRequest request{};
            request.select = 0xF0;
            request.user_select = 0x70;
            const uint32_t root = data[3] % dict.words.size();
            ndx::cnet::walkFrom(dict, std::span<const uint32_t>(&root, 1), {}, ndx::cnet::relationSetsOf(request),
                                {16, 4, 0});
            if (!dict.groups.empty()) ndx::cnet::definitionText(dict, {0});
        }
    } catch (const ndx::cnet::CnetError &e) {
        const int32_t rc = e.status().retcode;
        check(rc == ndx::cnet::kIntegrityLost || rc == ndx::cnet::kVersionError ||
              rc == ndx::cnet::kNormalizationError || rc == ndx::cnet::kWordNotFound);
    }
    return 0;
}
