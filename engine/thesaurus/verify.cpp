// Verification of a dictionary: the counts of the header against the
// records, then every live group and every live word against the header's
// maxima and against each other. The decoder (dictionary.h) has already
// checked that every offset, length and number stays inside its file.
#include <algorithm>

#include "thesaurus/cnet_status.h"
#include "thesaurus/dict_lock.h"
#include "thesaurus/maintenance.h"

namespace ndx::cnet {

namespace {

[[noreturn]] void damaged(int32_t errcode) { fail(kIntegrityLost, errcode); }

bool validStrength(uint8_t s) { return s >= 1 && s <= 100; }

// Progress in percent of groups * 4 + words * 5 steps.
class VerifyProgress {
public:
    VerifyProgress(const Output &output, const Dictionary &dict)
        : output_(output), total_(dict.groups.size() * 4 + dict.words.size() * 5) {}
    void advance(std::size_t steps) {
        done_ += steps;
        const long percent = total_ == 0 ? 100 : static_cast<long>(done_ * 100 / total_);
        if (percent == shown_) return;
        shown_ = percent;
        output_.progressText(formatText("          %ld%%\r", percent));
    }

private:
    const Output &output_;
    std::size_t total_;
    std::size_t done_ = 0;
    long shown_ = -1;
};

void checkDeletedCounts(const Dictionary &dict) {
    const auto deleted_groups = std::count_if(dict.groups.begin(), dict.groups.end(),
                                              [](const DictGroup &g) { return g.deleted(); });
    if (static_cast<uint32_t>(deleted_groups) != dict.header.deleted_groups) damaged(errcode::kVerifyDeletedGroups);
    const auto deleted_words =
        std::count_if(dict.words.begin(), dict.words.end(), [](const DictWord &w) { return w.deleted(); });
    if (static_cast<uint32_t>(deleted_words) != dict.header.deleted_words) damaged(errcode::kVerifyDeletedWords);
}

void checkGroup(const Dictionary &dict, const DictGroup &g) {
    const format::Header &h = dict.header;
    const uint32_t lines = static_cast<uint32_t>(g.entries.size()) - g.members;
    if (g.members > h.max_members_per_group) damaged(errcode::kVerifyGroupMembers);
    if (lines > h.max_lines_per_group) damaged(errcode::kVerifyGroupLines);
    if (!format::validGroupType(g.kind, g.code)) damaged(errcode::kVerifyGroupType);
    uint32_t members = 0;
    for (const format::GroupEntry &e : g.entries) {
        if (dict.words[e.word].deleted()) damaged(errcode::kVerifyEntryWord);
        if (!validStrength(e.strength)) damaged(errcode::kVerifyEntryStrength);
        if (!e.isMember() && !format::validRelation(e.kind, e.code)) damaged(errcode::kVerifyEntryRelation);
        members += e.isMember() ? 1 : 0;
    }
    if (members != g.members) damaged(errcode::kVerifyEntryCounts);
}

void checkWord(const Dictionary &dict, const DictWord &w) {
    const format::Header &h = dict.header;
    if (w.groups.size() > h.max_groups_per_word) damaged(errcode::kVerifyWordGroups);
    if (w.relations.size() > h.max_relations_per_word) damaged(errcode::kVerifyWordRelations);
    for (uint32_t g : w.groups) {
        if (dict.groups[g].deleted()) damaged(errcode::kVerifyWordGroup);
    }
    for (const format::Relation &r : w.relations) {
        if (dict.words[r.target].deleted()) damaged(errcode::kVerifyRelationTarget);
        if (!format::validRelation(r.kind, r.code)) damaged(errcode::kVerifyRelation);
        if (!validStrength(r.strength)) damaged(errcode::kVerifyRelationStrength);
    }
}

}  // namespace

void verifyRecords(const Dictionary &dict, const Output &output) {
    VerifyProgress progress(output, dict);
    checkDeletedCounts(dict);
    for (const DictGroup &g : dict.groups) {
        if (!g.deleted()) checkGroup(dict, g);
        progress.advance(4);
    }
    for (const DictWord &w : dict.words) {
        if (!w.deleted()) checkWord(dict, w);
        progress.advance(5);
    }
}

void verifyDictionary(const DictionaryPlace &place, const Output &output) {
    output.progressText("Verify start...\n");
    const ReadLock lock(place);
    verifyRecords(readDictionary(place), output);
    output.progressText("\n");
    output.progressText("Verify end\n");
}

}  // namespace ndx::cnet
