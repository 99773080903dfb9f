// A dictionary word's two forms: normalized (stored, compared) and display
// (code page bytes, what people read and what the item index holds).
#ifndef NDX_THESAURUS_WORD_FORMS_H
#define NDX_THESAURUS_WORD_FORMS_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ndx::cnet {

// The normalized form (word normalization type 1); 550 when it fails.
std::vector<uint8_t> normalizedForm(int codepage, std::span<const uint8_t> word);
// The display form; 550 when it fails.
std::string displayForm(int codepage, std::span<const uint8_t> normalized);

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_WORD_FORMS_H
