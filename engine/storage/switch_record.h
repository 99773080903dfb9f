// The switch record: how a new version of an index's halves and deletion
// lists is put in place by renames, and how a reader finds that version
// while the renames are under way or were cut short.
//
// A switch is a fixed list of directory renames per part:
//
// | kind | when                          | renames, in order                        |
// |------|-------------------------------|------------------------------------------|
// | 'M'  | a build next to a main half   | supp -> supp.old, del -> del.old,        |
// |      |                               | supp.new -> supp, del.new -> del         |
// | 'F'  | the first build of the part   | supp -> supp.old, main -> main.old,      |
// |      |                               | del -> del.old, supp.new -> main,        |
// |      |                               | del.new -> del                           |
// | 'L'  | new deletion lists only       | del -> del.old, del.new -> del           |
// | 'G'  | a merge of both halves        | main -> main.old, supp -> supp.old,      |
// |      |                               | del -> del.old, main.new -> main,        |
// |      |                               | del.new -> del                           |
// | 'U'  | a main half in block files    | main -> main.old, del -> del.old,        |
// |      | updated in place (deletion)   | main.new -> main, del.new -> del         |
//
// ("supp" is the supplementary half directory, "del" the deletion
// directory.) A rename whose source is missing is skipped: either it was
// done already or there was nothing to move.
//
// Record file D/N/ndx!switch, one line per part that switches:
//
//     <part prefix> <kind> <renames done>
//
// written whole through a temporary file and a rename. Writing it with all
// counts 0 is the commit point: from then on the new version is the index,
// readers take it, and a writer that finds the record completes the
// renames. The record goes after the last rename. (An older form, one file
// D/N/ndx!<prefix>switch holding "<kind> <done>", is read as well.)
#ifndef NDX_STORAGE_SWITCH_RECORD_H
#define NDX_STORAGE_SWITCH_RECORD_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/file_set.h"

namespace ndx {

// A directory of a part: a half by generation, or a deletion directory by
// variant (0 current, 2 ".new", 4 ".old").
struct Place {
    bool deletions;
    int32_t generation;
    bool operator==(const Place &) const = default;
};

struct Rename {
    Place from;
    Place to;
};

// The renames of a kind ('M', 'F', 'L', 'G', 'U'); 17 for any other kind.
std::vector<Rename> switchRenames(char kind);

// The path of a place of one part of an index.
std::string placePath(const std::string &name, const std::string &directory, const IndexPart &part, Place place);

struct SwitchEntry {
    std::string prefix;  // "Full" or "Item"
    char kind = 0;
    std::size_t done = 0;
};

// The part an entry names; 17 for an unknown prefix.
const IndexPart &partOf(const SwitchEntry &entry);

std::string switchRecordPath(const std::string &name, const std::string &directory);
// The entries of the record (and of records of the older form); empty when
// no switch is under way.
std::vector<SwitchEntry> readSwitchRecord(const std::string &name, const std::string &directory);
void writeSwitchRecord(const std::string &name, const std::string &directory, const std::vector<SwitchEntry> &entries);
// Removes the record and records of the older form.
void removeSwitchRecord(const std::string &name, const std::string &directory);

// Where the current version of a part stands: the directories of its main
// and supplementary halves (by generation) and its deletion directory (by
// variant); absent when the version has none.
struct PartVersion {
    std::optional<int32_t> main;
    std::optional<int32_t> supp;
    std::optional<int32_t> deletions;
};

// Reads the record without changing anything: the renames it has not done
// are played on the names as they are now, so the answer is the new
// version whenever a switch was committed, however far its renames got.
PartVersion currentVersion(const std::string &name, const std::string &directory, const IndexPart &part);

}  // namespace ndx

#endif  // NDX_STORAGE_SWITCH_RECORD_H
