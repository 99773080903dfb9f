#include "thesaurus/word_forms.h"

#include "text/normalize.h"
#include "thesaurus/cnet_status.h"

namespace ndx::cnet {

std::vector<uint8_t> normalizedForm(int codepage, std::span<const uint8_t> word) {
    std::vector<uint8_t> out(maxNormalizedLength(codepage, word.size()));
    OutputArea area{out.data(), out.size()};
    if (normalizeText(codepage, word, normalize_flag::kWordType1, area) != RoutineResult::kOk) {
        fail(kNormalizationError, errcode::kNormalizeWord);
    }
    out.resize(area.length);
    return out;
}

std::string displayForm(int codepage, std::span<const uint8_t> normalized) {
    std::string out(maxUnnormalizedLength(normalized.size()), '\0');
    OutputArea area{reinterpret_cast<uint8_t *>(out.data()), out.size()};
    if (unnormalizeText(codepage, normalized, normalize_flag::kWordType1, area) != RoutineResult::kOk) {
        fail(kNormalizationError, errcode::kUnnormalizeWord);
    }
    out.resize(area.length);
    return out;
}

}  // namespace ndx::cnet
