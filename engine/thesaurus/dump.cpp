// Dumping a dictionary as a definition file: every live group, or the
// groups of the words a selection matches, each written as one block that
// compiles back to the same group:
//
//   :WORDS[:SYNONYM | :RELATED[(n)]]
//     .KEYWORD[(n)]  word[  :strength]      one line per relation line
//     word[  :strength]                     one line per member
//
// in display form, with the blanks, punctuation and keywords of the
// dictionary's code page.
#include <algorithm>
#include <string>

#include "search/search_run.h"
#include "thesaurus/cnet_status.h"
#include "thesaurus/definition_syntax.h"
#include "thesaurus/dict_lock.h"
#include "thesaurus/maintenance.h"
#include "thesaurus/os_files.h"
#include "thesaurus/word_forms.h"
#include "thesaurus/word_index.h"

namespace ndx::cnet {

namespace {


std::string userSuffix(int codepage, uint8_t code) {
    if (code < format::kFirstUserCode) return {};
    const Punctuation &p = punctuationOf(codepage);
    return std::string(1, static_cast<char>(p.open)) + pageText(codepage, std::to_string(code - kUserCodeBase)) +
           std::string(1, static_cast<char>(p.close));
}

std::string blockHead(int codepage, const DictGroup &g) {
    const Punctuation &p = punctuationOf(codepage);
    const std::string mark(1, static_cast<char>(p.head_mark));
    std::string head = mark + pageText(codepage, "WORDS");
    if (g.kind == 0) return head;
    const char *type = g.code == format::kSynonym ? "SYNONYM" : "RELATED";
    return head + mark + pageText(codepage, type) + userSuffix(codepage, g.code);
}

const char *relationKeyword(uint8_t kind, uint8_t code) {
    if (kind == format::kBroader) return "HIGHER_THAN";
    if (kind == format::kNarrower) return "LOWER_THAN";
    return code == format::kSynonym ? "SYNONYM_OF" : "RELATED_TO";
}

std::string entryLine(const Dictionary &dict, const format::GroupEntry &e) {
    const int codepage = dict.header.codepage;
    const std::string blanks = pageText(codepage, "  ");
    std::string line = blanks;
    if (!e.isMember()) {
        line += std::string(1, static_cast<char>(punctuationOf(codepage).relation_mark)) +
                pageText(codepage, relationKeyword(e.kind, e.code)) + userSuffix(codepage, e.code) + blanks;
    }
    line += displayForm(codepage, dict.words[e.word].text);
    if (e.strength != kDefaultStrength) {
        line += blanks + std::string(1, static_cast<char>(punctuationOf(codepage).separator)) +
                pageText(codepage, std::to_string(e.strength));
    }
    return line;
}

std::vector<uint32_t> allLiveGroups(const Dictionary &dict) {
    std::vector<uint32_t> groups;
    for (uint32_t g = 0; g < dict.groups.size(); ++g) {
        if (!dict.groups[g].deleted()) groups.push_back(g);
    }
    return groups;
}

std::vector<uint32_t> selectedGroups(const DictionaryPlace &place, const Dictionary &dict,
                                     const CnetDumpRequest &select) {
    const int codepage = dict.header.codepage;
    const std::span<const uint8_t> word(reinterpret_cast<const uint8_t *>(select.word), select.length);
    if (normalizedForm(codepage, word).size() > kMaxNormalizedBytes) {
        fail(kParameterError, errcode::kDumpWordTooLong);
    }
    SearchHandle search;
    const std::vector<uint32_t> words =
        findWords(search, place, codepage, {word, select.precision, {select.mask[0], select.mask[1]}});
    if (words.empty()) fail(kWordNotFound, errcode::kDumpNotFound);
    std::vector<uint32_t> groups;
    for (uint32_t n : words) {
        if (dict.words[n].deleted()) continue;
        for (uint32_t g : dict.words[n].groups) {
            if (!dict.groups[g].deleted()) groups.push_back(g);
        }
    }
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    if (groups.empty()) fail(kWordNotFound, errcode::kDumpNoGroup);
    return groups;
}

void checkDumpCall(const DumpCall &call) {
    if (call.output == nullptr || call.output->kind != CNET_INPUT_FILE || call.output->format != 0 ||
        call.output->file_name == nullptr || call.output->file_name[0] == '\0') {
        fail(kParameterError, errcode::kDumpParameter);
    }
    if (call.select == nullptr) return;
    if (call.select->length < 1 || call.select->length > kMaxWordBytes ||
        call.select->precision != kExactPrecision) {
        fail(kParameterError, errcode::kDumpParameter);
    }
    if (!reservedBytesZero(call.select, {{offsetof(CnetDumpRequest, reserved), sizeof(CnetDumpRequest) - 1}})) {
        fail(kReservedError, errcode::kDumpReserved);
    }
}

}  // namespace

std::string definitionText(const Dictionary &dict, const std::vector<uint32_t> &groups) {
    const int codepage = dict.header.codepage;
    const std::string newline = pageText(codepage, "\n");
    std::string text;
    for (uint32_t g : groups) {
        const DictGroup &group = dict.groups[g];
        text += blockHead(codepage, group) + newline;
        for (std::size_t i = group.members; i < group.entries.size(); ++i) {
            text += entryLine(dict, group.entries[i]) + newline;
        }
        for (std::size_t i = 0; i < group.members && i < group.entries.size(); ++i) {
            text += entryLine(dict, group.entries[i]) + newline;
        }
    }
    return text;
}

void dumpDictionary(const DictionaryPlace &place, const DumpCall &call, const Output &output) {
    checkDumpCall(call);
    if (!place.liveDictionaryExists()) fail(kNoDictionary, errcode::kDumpMissing);
    const std::string file = call.output->file_name;
    const bool replace = call.options != nullptr && (call.options->flags & CNET_OPTION_REBUILD) != 0;
    if (!replace && os::fileExists(file)) failFile(kOutputExists, errcode::kDumpOutputExists, file);
    output.progressText("Dump start...\n");
    const ReadLock lock(place);
    const Dictionary dict = readDictionary(place);
    const std::vector<uint32_t> groups =
        call.select != nullptr ? selectedGroups(place, dict, *call.select) : allLiveGroups(dict);
    output.progressText("          50%\r");
    const std::string text = definitionText(dict, groups);
    os::writeWholeFile(file, {reinterpret_cast<const uint8_t *>(text.data()), text.size()},
                       replace ? os::Create::kReplace : os::Create::kExclusive);
    output.progressText("          100%\r\nDump end\n");
}

}  // namespace ndx::cnet
