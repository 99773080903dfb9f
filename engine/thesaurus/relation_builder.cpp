#include "thesaurus/relation_builder.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "thesaurus/word_forms.h"

namespace ndx::cnet {

namespace {

using format::GroupEntry;
using format::Relation;

// A block reduced to its numbered entries: what makes two blocks equal.
struct NumberedBlock {
    uint32_t line = 0;
    uint8_t kind = 0;
    uint8_t code = 0;
    std::vector<GroupEntry> members;
    std::vector<GroupEntry> lines;

    auto key() const { return std::tie(kind, code, members, lines); }
};

bool entryLess(const GroupEntry &a, const GroupEntry &b) {
    return std::tie(a.word, a.strength, a.kind, a.code) < std::tie(b.word, b.strength, b.kind, b.code);
}

uint8_t inverted(uint8_t kind) {
    if (kind == format::kBroader) return format::kNarrower;
    if (kind == format::kNarrower) return format::kBroader;
    return kind;
}

std::vector<std::vector<uint8_t>> distinctWords(const std::vector<DefinedBlock> &blocks) {
    std::vector<std::vector<uint8_t>> words;
    for (const DefinedBlock &b : blocks) {
        for (const DefinedEntry &e : b.entries) words.push_back(e.normalized);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

uint32_t numberOf(const std::vector<std::vector<uint8_t>> &words, const std::vector<uint8_t> &word) {
    return static_cast<uint32_t>(std::lower_bound(words.begin(), words.end(), word) - words.begin());
}

std::vector<NumberedBlock> numberBlocks(const std::vector<DefinedBlock> &blocks,
                                        const std::vector<std::vector<uint8_t>> &words, const Output &output) {
    std::vector<NumberedBlock> numbered;
    for (const DefinedBlock &b : blocks) {
        NumberedBlock n{b.line, b.kind, b.code, {}, {}};
        for (const DefinedEntry &e : b.entries) {
            const GroupEntry entry{numberOf(words, e.normalized), e.strength, e.kind, e.code};
            (entry.isMember() ? n.members : n.lines).push_back(entry);
        }
        std::sort(n.members.begin(), n.members.end(), entryLess);
        std::sort(n.lines.begin(), n.lines.end(), entryLess);
        const auto earlier = std::find_if(numbered.begin(), numbered.end(),
                                          [&](const NumberedBlock &o) { return o.key() == n.key(); });
        if (earlier != numbered.end()) {
            output.warning(formatText("ndxC704W: Warning: line %lu: Equivalent to the block in line %lu.  "
                                      "Discarded.\n",
                                      static_cast<unsigned long>(n.line), static_cast<unsigned long>(earlier->line)));
            continue;
        }
        numbered.push_back(std::move(n));
    }
    return numbered;
}

void addRelation(std::vector<DictWord> &words, uint32_t from, const GroupEntry &to, uint8_t kind, uint8_t code,
                 uint8_t from_strength) {
    if (from == to.word) return;
    words[from].relations.push_back({to.word, kind, code, combinedStrength(from_strength, to.strength)});
}

void deriveRelations(const NumberedBlock &b, std::vector<DictWord> &words) {
    for (const GroupEntry &w : b.members) {
        if (b.kind != 0) {
            for (const GroupEntry &x : b.members) addRelation(words, w.word, x, b.kind, b.code, w.strength);
        }
        for (const GroupEntry &t : b.lines) {
            addRelation(words, w.word, t, inverted(t.kind), t.code, w.strength);
            addRelation(words, t.word, w, t.kind, t.code, t.strength);
        }
    }
}

void addGroup(std::vector<DictWord> &words, const NumberedBlock &b, uint32_t group) {
    for (const auto *list : {&b.members, &b.lines}) {
        for (const GroupEntry &e : *list) {
            std::vector<uint32_t> &groups = words[e.word].groups;
            if (groups.empty() || groups.back() != group) groups.push_back(group);
        }
    }
}

void tidyRelations(int codepage, DictWord &w, const Output &output) {
    auto less = [](const Relation &a, const Relation &b) {
        return std::tie(a.target, a.kind, a.code, a.strength) < std::tie(b.target, b.kind, b.code, b.strength);
    };
    std::sort(w.relations.begin(), w.relations.end(), less);
    w.relations.erase(std::unique(w.relations.begin(), w.relations.end()), w.relations.end());
    for (std::size_t i = 0; i < w.relations.size(); ++i) {
        const Relation &r = w.relations[i];
        if (r.kind != format::kBroader) continue;
        const bool also_narrower = std::any_of(w.relations.begin(), w.relations.end(), [&](const Relation &o) {
            return o.target == r.target && o.kind == format::kNarrower;
        });
        if (also_narrower) {
            output.warning(formatText("ndxC706W: Warning: Inconsistent definition of `%s' is found.\n",
                                      displayForm(codepage, w.text).c_str()));
            return;
        }
    }
}

format::Header headerOf(int codepage, const Dictionary &dict) {
    format::Header h;
    h.words = static_cast<uint32_t>(dict.words.size());
    h.groups = static_cast<uint32_t>(dict.groups.size());
    h.codepage = static_cast<uint8_t>(codepage);
    for (const DictWord &w : dict.words) {
        h.max_groups_per_word = std::max<uint32_t>(h.max_groups_per_word, static_cast<uint32_t>(w.groups.size()));
        h.max_relations_per_word =
            std::max<uint32_t>(h.max_relations_per_word, static_cast<uint32_t>(w.relations.size()));
    }
    for (const DictGroup &g : dict.groups) {
        h.max_members_per_group = std::max(h.max_members_per_group, g.members);
        h.max_lines_per_group =
            std::max(h.max_lines_per_group, static_cast<uint32_t>(g.entries.size()) - g.members);
    }
    return h;
}

}  // namespace

uint8_t combinedStrength(uint8_t s1, uint8_t s2) { return static_cast<uint8_t>((s1 - 1) * (s2 - 1) / 99 + 1); }

Dictionary buildDictionary(int codepage, const std::vector<DefinedBlock> &blocks, const Output &output) {
    const std::vector<std::vector<uint8_t>> texts = distinctWords(blocks);
    const std::vector<NumberedBlock> numbered = numberBlocks(blocks, texts, output);
    Dictionary dict;
    dict.words.resize(texts.size());
    for (std::size_t n = 0; n < texts.size(); ++n) dict.words[n].text = texts[n];
    for (uint32_t g = 0; g < numbered.size(); ++g) {
        const NumberedBlock &b = numbered[g];
        deriveRelations(b, dict.words);
        addGroup(dict.words, b, g);
        DictGroup group{b.kind, b.code, 0, static_cast<uint32_t>(b.members.size()), b.members};
        group.entries.insert(group.entries.end(), b.lines.begin(), b.lines.end());
        dict.groups.push_back(std::move(group));
    }
    for (DictWord &w : dict.words) tidyRelations(codepage, w, output);
    dict.header = headerOf(codepage, dict);
    return dict;
}

}  // namespace ndx::cnet
