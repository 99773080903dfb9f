// Step 1 of a compile: the blocks of a definition file, checked and with
// every word normalized.
//
// A block that defines nothing is dropped with a warning: no member
// (ndxC702W), or one member and no relation line, or several members with
// neither relation lines nor a block type (ndxC703W). Within a block a word
// whose normalized form equals an earlier word's is dropped (ndxC705W).
// Lines longer than 255 bytes are cut (ndxC701W). The first syntax error
// ends the compile with retcode 567, its reason and line; a file that leaves
// no block is reason 1.
#ifndef NDX_THESAURUS_DEFINITION_READER_H
#define NDX_THESAURUS_DEFINITION_READER_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "thesaurus/cnet_output.h"

namespace ndx::cnet {

struct DefinedEntry {
    std::vector<uint8_t> normalized;
    uint8_t strength = 100;
    uint8_t kind = 0;  // format::kMemberKind for a member, else the relation
    uint8_t code = 0;
    uint32_t line = 0;
};

struct DefinedBlock {
    uint32_t line = 0;  // of the head
    uint8_t kind = 0;   // block type; 0, 0 for a plain block
    uint8_t code = 0;
    uint32_t members = 0;
    uint32_t lines = 0;
    std::vector<DefinedEntry> entries;  // sorted by normalized word
};

// Reads the definition text (file_name only names it in errors).
std::vector<DefinedBlock> readDefinition(int codepage, std::span<const uint8_t> text, const std::string &file_name,
                                         const Output &output);

}  // namespace ndx::cnet

#endif  // NDX_THESAURUS_DEFINITION_READER_H
