// Random definition files through the whole compile in memory: line
// splitting and parsing in the page the first byte chooses, relation
// derivation, encoding, and decoding and verifying what was encoded.
// A definition either fails with an input error or compiles into a
// dictionary that reads back and verifies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "thesaurus/cnet_status.h"
#include "thesaurus/definition_reader.h"
#include "thesaurus/dictionary.h"
#include "thesaurus/maintenance.h"
#include "thesaurus/relation_builder.h"

namespace {

// Pages of every family: ASCII single-byte, EBCDIC, Shift-JIS, UTF-8, EUC.
constexpr int kPages[] = {8, 25, 28, 33, 1, 10, 34, 35};

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const int page = kPages[data[0] % std::size(kPages)];
    const std::span<const uint8_t> text(data + 1, size - 1);
    const ndx::cnet::Output quiet;
    try {
        const auto blocks = ndx::cnet::readDefinition(page, text, "fuzz", quiet);
        const ndx::cnet::Dictionary dict = ndx::cnet::buildDictionary(page, blocks, quiet);
        const ndx::cnet::DictBytes bytes = ndx::cnet::encodeDictionary(dict);
        const ndx::cnet::Dictionary back = ndx::cnet::decodeDictionary({bytes[0], bytes[1], bytes[2], bytes[3]});
        check(back.words.size() == dict.words.size());
        ndx::cnet::verifyRecords(back, quiet);
    } catch (const ndx::cnet::CnetError &e) {
        check(e.status().retcode == ndx::cnet::kInputError || e.status().retcode == ndx::cnet::kNormalizationError);
    }
    return 0;
}
