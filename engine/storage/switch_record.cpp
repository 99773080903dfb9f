/*
 * Implements the switch record: the per-kind rename lists over a part's places, the record file
 * read and written as whitespace-separated lines, and currentVersion. currentVersion replays the
 * renames the record has not done against the directories that exist now. Each place is identified
 * by its position in kPlaces, which indexes currentVersion's table. An unknown kind, prefix or
 * place raises kUnexpectedError with kSwitchRecordBroken. The older one-file-per-part records are
 * read only when the current record yields no entry.
 */
#include "storage/switch_record.h"

#include <sstream>

#include "frame/status.h"
#include "storage/index_files.h"
#include "storage/storage_errcodes.h"

namespace ndx {
namespace {

constexpr const char *kRecordName = "ndx!switch";

constexpr Place kSupp{false, kSuppHalf};
constexpr Place kMain{false, kMainHalf};
constexpr Place kNewSupp{false, kNewSuppHalf};
constexpr Place kOldSupp{false, kOldSuppHalf};
constexpr Place kOldMain{false, kOldMainHalf};
constexpr Place kDel{true, 0};
constexpr Place kNewDel{true, 2};
constexpr Place kOldDel{true, 4};
constexpr Place kNewMain{false, kNewMainHalf};
// A place's position here is its slot in currentVersion's table, so every place that switchRenames
// uses must appear in this array.
constexpr Place kPlaces[] = {kMain, kSupp, kNewSupp, kOldMain, kOldSupp, kDel, kNewDel, kOldDel, kNewMain};

std::string indexDirectory(const std::string &name, const std::string &directory) {
    // The file set of the main half of the text part is used only to obtain the index directory
    // path.
    return buildPath(makeFileSet(name, directory, kMainHalf, kPrimaryPair, kTextPart), selector::kIndexDirectory);
}

std::string olderRecordPath(const std::string &name, const std::string &directory, const IndexPart &part) {
    return indexDirectory(name, directory) + "/ndx!" + std::string(part.prefix) + "switch";
}

std::optional<SwitchEntry> readOlderRecord(const std::string &name, const std::string &directory,
                                           const IndexPart &part) {
    // The prefix comes from the part, not from the file. Content whose kind and count do not parse
    // gives no entry.
    std::istringstream in(readSmallFile(olderRecordPath(name, directory, part)));
    SwitchEntry e{std::string(part.prefix)};
    if (!(in >> e.kind >> e.done)) return std::nullopt;
    return e;
}

int placeIndex(Place p) {
    for (int i = 0; i < static_cast<int>(std::size(kPlaces)); ++i) {
        if (kPlaces[i] == p) return i;
    }
    fail(kUnexpectedError, errcode::kSwitchRecordBroken);
}

}  // namespace

// In each list, a target is vacated by an earlier rename in the same list before anything is moved
// into it.
std::vector<Rename> switchRenames(char kind) {
    switch (kind) {
        case 'M': return {{kSupp, kOldSupp}, {kDel, kOldDel}, {kNewSupp, kSupp}, {kNewDel, kDel}};
        case 'F': return {{kSupp, kOldSupp}, {kMain, kOldMain}, {kDel, kOldDel}, {kNewSupp, kMain}, {kNewDel, kDel}};
        case 'L': return {{kDel, kOldDel}, {kNewDel, kDel}};
        case 'G': return {{kMain, kOldMain}, {kSupp, kOldSupp}, {kDel, kOldDel}, {kNewMain, kMain}, {kNewDel, kDel}};
        case 'U': return {{kMain, kOldMain}, {kDel, kOldDel}, {kNewMain, kMain}, {kNewDel, kDel}};
        default: break;
    }
    fail(kUnexpectedError, errcode::kSwitchRecordBroken);
}

std::string placePath(const std::string &name, const std::string &directory, const IndexPart &part, Place place) {
    const FileSet fs = makeFileSet(name, directory, place.generation, kPrimaryPair, part);
    return buildPath(fs, place.deletions ? selector::kDeletionDirectory : selector::kHalfDirectory);
}

const IndexPart &partOf(const SwitchEntry &entry) {
    for (const IndexPart &part : kParts) {
        if (part.prefix == entry.prefix) return part;
    }
    fail(kUnexpectedError, errcode::kSwitchRecordBroken);
}

std::string switchRecordPath(const std::string &name, const std::string &directory) {
    return indexDirectory(name, directory) + "/" + kRecordName;
}

std::vector<SwitchEntry> readSwitchRecord(const std::string &name, const std::string &directory) {
    std::vector<SwitchEntry> entries;
    std::istringstream in(readSmallFile(switchRecordPath(name, directory)));
    // Parsing stops at the first line that does not yield a prefix, kind and count, so any entries
    // after a damaged line are dropped.
    SwitchEntry e;
    while (in >> e.prefix >> e.kind >> e.done) entries.push_back(e);
    if (!entries.empty()) return entries;
    for (const IndexPart &part : kParts) {
        if (auto older = readOlderRecord(name, directory, part)) entries.push_back(*older);
    }
    return entries;
}

void writeSwitchRecord(const std::string &name, const std::string &directory, const std::vector<SwitchEntry> &entries) {
    std::ostringstream out;
    for (const SwitchEntry &e : entries) out << e.prefix << ' ' << e.kind << ' ' << e.done << '\n';
    replaceSmallFile(switchRecordPath(name, directory), out.str(), errcode::kSwitchRecordWrite);
}

void removeSwitchRecord(const std::string &name, const std::string &directory) {
    removeIfExists(switchRecordPath(name, directory), errcode::kSwitchRecordRemove);
    for (const IndexPart &part : kParts) {
        removeIfExists(olderRecordPath(name, directory, part), errcode::kSwitchRecordRemove);
    }
}

PartVersion currentVersion(const std::string &name, const std::string &directory, const IndexPart &part) {
    const std::vector<SwitchEntry> entries = readSwitchRecord(name, directory);
    const SwitchEntry *entry = nullptr;
    // If a prefix appears more than once, the last line for it wins.
    for (const SwitchEntry &e : entries) {
        if (e.prefix == part.prefix) entry = &e;
    }
    // No entry means no switch is under way: the usual main and supplementary generations and
    // deletion variant 0.
    if (entry == nullptr) return {kMainHalf, kSuppHalf, 0};
    // Where the content that each place will hold after the switch is now.
    std::optional<Place> at[std::size(kPlaces)];
    for (const Place &p : kPlaces) {
        if (pathExists(placePath(name, directory, part, p))) at[placeIndex(p)] = p;
    }
    const std::vector<Rename> renames = switchRenames(entry->kind);
    // Renames before done are already on disk. Each later rename moves whatever content now sits
    // at its source into its target's slot. Example: kind 'L', done 1, with del.new present gives
    // deletions 2, because that content still sits at the .new variant.
    for (std::size_t i = entry->done; i < renames.size(); ++i) {
        std::optional<Place> &from = at[placeIndex(renames[i].from)];
        if (!from) continue;
        at[placeIndex(renames[i].to)] = from;
        from.reset();
    }
    const auto generationOf = [&](Place p) -> std::optional<int32_t> {
        if (const auto &q = at[placeIndex(p)]) return q->generation;
        return std::nullopt;
    };
    return {generationOf(kMain), generationOf(kSupp), generationOf(kDel)};
}

}  // namespace ndx
