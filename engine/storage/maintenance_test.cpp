/*
 * Exercises NDX_deleteIndex and NDX_moveIndex end to end, and the internal moves moveFileSet and
 * renameIndexPart directly. Each test builds an index in scratch directories with the test-support
 * writers, runs one operation, then compares directory trees, return and error codes, status
 * fields and what IndexReader sees afterwards. Calls to the entry points go through local wrappers
 * that pre-fill the status with garbage, so a field the call fails to set shows up. Lock tests
 * hold a WriterLock, in this process or a forked child, to check that calls are refused and
 * nothing changes until the lock is released.
 */
#include "storage/maintenance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "frame/test_support.h"
#include "frame/trace.h"
#include "ndx_storage.h"
#include "storage/index_fixture.h"
#include "storage/index_lock.h"
#include "storage/index_reader.h"
#include "storage/storage_errcodes.h"
#include "storage/storage_test_support.h"
#include "storage/switch_record.h"

namespace {

using namespace ndx;
using ndx::testing::Outcome;
using ndx::testing::outcomeOf;
using ndx::testing::ScratchDir;
namespace fs = std::filesystem;

// Every file and directory below root, as relative paths.
std::set<std::string> treeOf(const std::string &root) {
    // Returns an empty set when root does not exist, so a deleted index compares equal to an empty
    // set instead of throwing from the iterator.
    std::set<std::string> out;
    if (!fs::exists(root)) return out;
    // Relative paths let trees under different roots or index names compare equal, for example the
    // same index before and after a rename or move.
    for (const auto &entry : fs::recursive_directory_iterator(root)) out.insert(fs::relative(entry.path(), root).string());
    return out;
}

// Only existence matters to these tests; the three bytes are arbitrary content.
void touch(const std::string &path) { ndx::testing::writeFile(path, {1, 2, 3}); }

// An index with both parts, both halves, deletion lists, stop words and block files.
void writeFullIndex(const std::string &dir, const std::string &name) {
    // Each part gets a main half whose deletion list holds document 1 and a supplementary half
    // whose list holds 101, so later reads can tell which half's list survived.
    for (const IndexPart &part : kParts) {
        ndx::testing::writeHalf(dir, name, part, kMainHalf, {1});
        ndx::testing::writeHalf(dir, name, part, kSuppHalf, {101});
    }
    // These top-level files let the tests check which part each one belongs to: the item tests
    // show ndx.RLF leaving with the item part while ndx.STP and ndx.PSB stay.
    touch(dir + "/" + name + "/ndx.STP");
    touch(dir + "/" + name + "/ndx.PSB");
    touch(dir + "/" + name + "/ndx.RLF");
}

NDXStatus garbage() {
    NDXStatus st;
    // Filling every byte with the same nonzero value means retcode, errcode and the other fields
    // cannot read as zero unless the call under test writes them.
    std::memset(&st, 0x5A, sizeof st);
    return st;
}

// Returns only the codes for comparison; the caller keeps st to inspect processed_index, errfname1
// or system_errno.
Outcome deleteIndex(uint8_t function, const char *name, const char *dir, NDXStatus *st) {
    *st = garbage();
    NDX_deleteIndex(function, name, dir, st);
    return {st->retcode, st->errcode};
}

Outcome moveIndex(char function, const char *name, const char *dir, const char *target, NDXStatus *st) {
    *st = garbage();
    NDX_moveIndex(function, name, dir, target, st);
    return {st->retcode, st->errcode};
}

TEST(DeleteIndex, BothPartsLeaveNothingBehind) {
    ScratchDir dir;
    writeFullIndex(dir.path(), "ix");
    NDXStatus st;
    // Function 3 is the text bit plus the item bit, so both parts go and both processed bits are
    // set.
    EXPECT_EQ(deleteIndex(3, "ix", dir.path().c_str(), &st), (Outcome{0, 0}));
    EXPECT_EQ(st.processed_index, NDX_PROCESSED_FULL | NDX_PROCESSED_ITEM);
    // On success the error file name is written as an empty string rather than left as garbage.
    EXPECT_EQ(st.errfname1[0], 0);
    EXPECT_FALSE(fs::exists(dir.file("ix")));
}

// A writer that died during its switch left new and old halves, deletion
// lists and the switch record: deleting the index takes them too, or a
// later writer would finish the switch and bring back part of the index.
TEST(DeleteIndex, WhatAnInterruptedSwitchLeftGoesWithTheIndex) {
    ScratchDir dir;
    writeFullIndex(dir.path(), "ix");
    for (const IndexPart &part : kParts) {
        ndx::testing::writeHalf(dir.path(), "ix", part, kNewSuppHalf, {7});
        ndx::testing::writeHalf(dir.path(), "ix", part, kOldMainHalf);
    }
    writeSwitchRecord("ix", dir.path(), {{"Full", 'M', 2}, {"Item", 'M', 2}});
    NDXStatus st;
    // Function 1 selects only the text part; the switch record then keeps exactly the item part's
    // entry, and only the text part's leftovers are gone.
    EXPECT_EQ(deleteIndex(1, "ix", dir.path().c_str(), &st), (Outcome{0, 0}));
    // The item part keeps its leftovers and its entry.
    EXPECT_EQ(readSwitchRecord("ix", dir.path()).size(), 1u);
    EXPECT_TRUE(fs::exists(dir.file("ix/Itemsupp.new")));
    EXPECT_FALSE(fs::exists(dir.file("ix/Fullsupp.new")));
    EXPECT_EQ(deleteIndex(2, "ix", dir.path().c_str(), &st), (Outcome{0, 0}));
    // Once the item part goes too, the record, the leftovers and the index directory itself are
    // removed, leaving the scratch root empty.
    EXPECT_EQ(treeOf(dir.path()), std::set<std::string>{});

    // A record that cannot be read does not keep the index from going.
    writeFullIndex(dir.path(), "ix");
    // A record that cannot be parsed must not make deletion fail; the whole tree still disappears.
    ndx::testing::writeFile(switchRecordPath("ix", dir.path()), {'?', '\n'});
    EXPECT_EQ(deleteIndex(3, "ix", dir.path().c_str(), &st), (Outcome{0, 0}));
    EXPECT_EQ(treeOf(dir.path()), std::set<std::string>{});
}

TEST(DeleteIndex, FunctionFourRemovesOnlySupplementaryHalves) {
    ScratchDir dir;
    writeFullIndex(dir.path(), "ix");
    NDXStatus st;
    // Function 4 is treated as 7: supplementary-only deletion applied to both parts, with both
    // processed bits reported.
    EXPECT_EQ(deleteIndex(4, "ix", dir.path().c_str(), &st), (Outcome{0, 0}));
    EXPECT_EQ(st.processed_index, NDX_PROCESSED_FULL | NDX_PROCESSED_ITEM);
    // Main halves, their deletion directories and the three top-level files remain; every
    // supplementary half and its deletion list is gone.
    const std::set<std::string> expected = {
        "Fulldel",          "Fulldel/Main.DEL",  "Fullmain",         "Fullmain/ndx.KEY", "Fullmain/ndx.POS",
        "Fullmain/ndx.LEY", "Fullmain/ndx.QOS",  "Itemdel",          "Itemdel/Main.DEL", "Itemmain",
        "Itemmain/ndx.MEY", "Itemmain/ndx.ROS",  "Itemmain/ndx.NEY", "Itemmain/ndx.SOS", "ndx.STP",
        "ndx.PSB",          "ndx.RLF"};
    std::set<std::string> top_level;
    for (const std::string &p : treeOf(dir.file("ix"))) {
        // Keeps only entries at most one directory below the index, so the comparison covers the
        // index's own files and the contents of each half and deletion directory, and ignores
        // anything nested deeper.
        if (std::count(p.begin(), p.end(), '/') <= 1) top_level.insert(p);
    }
    EXPECT_EQ(top_level, expected);
    for (const IndexPart &part : kParts) {
        IndexReader reader = IndexReader::open("ix", dir.path(), part);
        EXPECT_EQ(reader.supplementaryHalf(), nullptr);
        // The main half is still readable with its own deletion list (document 1) intact.
        EXPECT_TRUE(reader.mainHalf().deleted.contains(1));
    }
}

TEST(DeleteIndex, TextOnlyIndexWithBothPartsSelectedSetsOnlyTheTextBit) {
    ScratchDir dir;
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kMainHalf);
    NDXStatus st;
    // Asking for both parts of an index that has only a text part still succeeds; the missing item
    // part is simply not reported in processed_index.
    EXPECT_EQ(deleteIndex(3, "ix", dir.path().c_str(), &st), (Outcome{0, 0}));
    EXPECT_EQ(st.processed_index, NDX_PROCESSED_FULL);
    EXPECT_FALSE(fs::exists(dir.file("ix")));
}

TEST(DeleteIndex, ItemPartGoesAloneAndTheTextPartKeepsItsStopWords) {
    ScratchDir dir;
    writeFullIndex(dir.path(), "ix");
    NDXStatus st;
    // Deleting only the item part removes its half and deletion directories and ndx.RLF, while
    // ndx.STP and ndx.PSB stay with the text part.
    EXPECT_EQ(deleteIndex(NDX_DELETE_ITEM, "ix", dir.path().c_str(), &st), (Outcome{0, 0}));
    EXPECT_EQ(st.processed_index, NDX_PROCESSED_ITEM);
    EXPECT_TRUE(fs::exists(dir.file("ix/ndx.STP")));
    EXPECT_TRUE(fs::exists(dir.file("ix/ndx.PSB")));
    EXPECT_FALSE(fs::exists(dir.file("ix/ndx.RLF")));
    EXPECT_FALSE(fs::exists(dir.file("ix/Itemmain")));
    EXPECT_FALSE(fs::exists(dir.file("ix/Itemdel")));
    IndexReader reader = IndexReader::open("ix", dir.path(), kTextPart);
    // The text part's supplementary half is still found, so deleting the item part did not disturb
    // it.
    EXPECT_NE(reader.supplementaryHalf(), nullptr);
}

TEST(DeleteIndex, FilesAreFoundInEitherDirectoryOfADirectoryPair) {
    ScratchDir dir;
    ScratchDir alt;
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kMainHalf, {1});
    ndx::testing::writeHalf(alt.path(), "ix", kTextPart, kSuppHalf, {101});
    NDXStatus st;
    // A directory pair is two directories joined by a tab; here the main half sits in the first
    // and the supplementary half in the second, and both must be found and removed.
    const std::string pair = dir.path() + "\t" + alt.path();
    EXPECT_EQ(deleteIndex(1, "ix", pair.c_str(), &st), (Outcome{0, 0}));
    EXPECT_FALSE(fs::exists(dir.file("ix")));
    EXPECT_FALSE(fs::exists(alt.file("ix")));
}

TEST(DeleteIndex, NothingToDeleteIsIndexMissing) {
    ScratchDir dir;
    NDXStatus st;
    // An empty directory gives 20 for a full deletion.
    EXPECT_EQ(deleteIndex(3, "ix", dir.path().c_str(), &st).retcode, 20);
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kMainHalf);
    // With only the text main half present, function 4 finds no supplementary half to delete and
    // function NDX_DELETE_ITEM finds no item main half, so both report 20 and leave the text files
    // alone.
    EXPECT_EQ(deleteIndex(4, "ix", dir.path().c_str(), &st).retcode, 20);
    EXPECT_EQ(deleteIndex(NDX_DELETE_ITEM, "ix", dir.path().c_str(), &st).retcode, 20);
    EXPECT_TRUE(fs::exists(dir.file("ix/Fullmain/ndx.KEY")));
}

// The table fixes the order of checks: null arguments first, then name validity and length, then
// directory length, then the function byte; no case gets far enough to look at the disk.
TEST(DeleteIndex, ArgumentsAreCheckedInOrder) {
    ScratchDir dir;
    const std::string name63(63, 'n');
    const std::string name64(64, 'n');
    const std::string dir128(128, 'd');
    const struct {
        uint8_t function;
        const char *name;
        const char *directory;
        Outcome expected;
    } cases[] = {
        {3, nullptr, "/d", {2, 2322}},
        {3, "ix", nullptr, {2, 2322}},
        {3, name64.c_str(), dir128.c_str(), {29, 420}},
        {3, "", "/d", {29, 420}},
        {3, ".", "/d", {29, 420}},
        {3, "..", "/d", {29, 420}},
        {3, "../ix", "/d", {29, 420}},
        {3, name63.c_str(), dir128.c_str(), {35, 421}},
        {0, "ix", "/d", {2, 1630}},
        {8, "ix", "/d", {2, 1630}},
        {0x40, "ix", "/d", {2, 1630}},
    };
    for (const auto &c : cases) {
        NDXStatus st;
        EXPECT_EQ(deleteIndex(c.function, c.name, c.directory, &st), c.expected)
            << int(c.function) << " " << (c.name ? c.name : "(null)");
    }
}

TEST(MoveIndex, RenameKeepsEverythingUnderTheNewName) {
    ScratchDir dir;
    writeFullIndex(dir.path(), "ix");
    const std::set<std::string> before = treeOf(dir.file("ix"));
    NDXStatus st;
    // A same-directory rename keeps every file, so the tree under the new name equals the old
    // tree.
    EXPECT_EQ(moveIndex('R', "ix", dir.path().c_str(), "iy", &st), (Outcome{0, 0}));
    EXPECT_EQ(st.processed_index, NDX_PROCESSED_FULL | NDX_PROCESSED_ITEM);
    EXPECT_FALSE(fs::exists(dir.file("ix")));
    EXPECT_EQ(treeOf(dir.file("iy")), before);
    EXPECT_NE(IndexReader::open("iy", dir.path(), kItemPart).supplementaryHalf(), nullptr);
}

TEST(MoveIndex, RenameOntoAnExistingIndexLeavesTheSourceUntouched) {
    ScratchDir dir;
    writeFullIndex(dir.path(), "ix");
    ndx::testing::writeHalf(dir.path(), "iy", kTextPart, kMainHalf);
    const std::set<std::string> before = treeOf(dir.file("ix"));
    NDXStatus st;
    // An existing target name gives 140/2313 and names the target in errfname1; the source tree is
    // left exactly as it was.
    EXPECT_EQ(moveIndex('R', "ix", dir.path().c_str(), "iy", &st), (Outcome{140, 2313}));
    EXPECT_STREQ(st.errfname1, dir.file("iy").c_str());
    EXPECT_EQ(treeOf(dir.file("ix")), before);
}

TEST(MoveIndex, CopyDuplicatesTheIndexAndRefusesAnExistingTarget) {
    ScratchDir dir;
    ScratchDir other;
    writeFullIndex(dir.path(), "ix");
    NDXStatus st;
    // For 'C' the target is a directory, and the copy appears as other/ix.
    EXPECT_EQ(moveIndex('C', "ix", dir.path().c_str(), other.path().c_str(), &st), (Outcome{0, 0}));
    EXPECT_EQ(st.processed_index, NDX_PROCESSED_FULL | NDX_PROCESSED_ITEM);
    // Block files travel only with pairs that have no posting file, and the
    // stop-word file is not part of a copy.
    std::set<std::string> expected = treeOf(dir.file("ix"));
    // The three top-level files are left out of the copy, as the comment above explains, so they
    // are removed from the expected tree.
    for (const char *left_out : {"ndx.STP", "ndx.PSB", "ndx.RLF"}) expected.erase(left_out);
    EXPECT_EQ(treeOf(other.file("ix")), expected);
    IndexReader copy = IndexReader::open("ix", other.path(), kTextPart);
    // The copied supplementary half keeps its deletion list: document 101 is still marked deleted.
    EXPECT_TRUE(copy.supplementaryHalf()->deleted.contains(101));

    // Copying again onto the now-existing other/ix gives 140/2319, with EEXIST recorded as the
    // system errno.
    EXPECT_EQ(moveIndex('C', "ix", dir.path().c_str(), other.path().c_str(), &st), (Outcome{140, 2319}));
    EXPECT_EQ(st.system_errno, EEXIST);
}

TEST(MoveIndex, MoveWithinOneFileSystemRenames) {
    ScratchDir dir;
    ScratchDir other;
    writeFullIndex(dir.path(), "ix");
    const std::set<std::string> before = treeOf(dir.file("ix"));
    NDXStatus st;
    // Within one file system a move behaves as a rename: the source disappears and the target tree
    // is identical.
    EXPECT_EQ(moveIndex('M', "ix", dir.path().c_str(), other.path().c_str(), &st), (Outcome{0, 0}));
    EXPECT_FALSE(fs::exists(dir.file("ix")));
    EXPECT_EQ(treeOf(other.file("ix")), before);
}

dev_t deviceOf(const std::string &path) {
    struct stat st;
    // Returns 0 when stat fails; two failures compare equal, which makes the test below skip
    // rather than run on an unknown layout.
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

TEST(MoveIndex, MoveToAnotherFileSystemCopiesAndDeletesTheSource) {
    ScratchDir dir;
    // The copy-and-delete path is taken only across devices, so the test runs only when /dev/shm
    // exists and is on a device different from the scratch directory.
    if (!fs::is_directory("/dev/shm") || deviceOf("/dev/shm") == deviceOf(dir.path())) {
        GTEST_SKIP() << "/dev/shm is not a separate file system here";
    }
    char pattern[] = "/dev/shm/ndxmove.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string target = pattern;
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kMainHalf, {1});
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kSuppHalf, {101});
    ndx::testing::writeHalf(dir.path(), "ix", kItemPart, kMainHalf);
    const std::set<std::string> before = treeOf(dir.file("ix"));
    NDXStatus st;
    const Outcome outcome = moveIndex('M', "ix", dir.path().c_str(), target.c_str(), &st);
    // The tree is captured and the temporary target removed before any expectation, so the
    // directory under /dev/shm is cleaned up whatever the outcome.
    const std::set<std::string> moved = treeOf(target + "/ix");
    fs::remove_all(target);
    EXPECT_EQ(outcome, (Outcome{0, 0}));
    EXPECT_EQ(st.processed_index, NDX_PROCESSED_FULL | NDX_PROCESSED_ITEM);
    EXPECT_FALSE(fs::exists(dir.file("ix")));
    // The copy writes every file as a piece directory.
    std::set<std::string> moved_files;
    for (const std::string &p : moved) {
        // Entries ending in "/0000" are dropped on both sides, because the copy writes every file
        // as a piece directory and adds entries the source does not have.
        if (p.size() < 5 || p.compare(p.size() - 5, 5, "/0000") != 0) moved_files.insert(p);
    }
    std::set<std::string> source_files;
    for (const std::string &p : before) {
        if (p.size() < 5 || p.compare(p.size() - 5, 5, "/0000") != 0) source_files.insert(p);
    }
    EXPECT_EQ(moved_files, source_files);
}

// Same ordering check for moves: nulls, then names and targets, then directory lengths, then the
// function letter, and only then whether the index exists.
TEST(MoveIndex, ArgumentsAreCheckedInOrder) {
    const std::string name64(64, 'n');
    const std::string dir128(128, 'd');
    const char *nowhere = "/nonexistent-ndx-dir";
    const struct {
        char function;
        const char *name;
        const char *directory;
        const char *target;
        Outcome expected;
    } cases[] = {
        {'R', nullptr, nowhere, "t", {2, 2323}},
        {'R', "ix", nullptr, "t", {2, 2323}},
        {'R', "ix", nowhere, nullptr, {2, 2323}},
        {'R', name64.c_str(), nowhere, "t", {29, 1233}},
        {'R', "ix", nowhere, name64.c_str(), {29, 1233}},
        {'R', "ix", nowhere, "../escape", {29, 1233}},
        {'R', "ix", nowhere, "..", {29, 1233}},
        {'C', "a/b", nowhere, "/t", {29, 1233}},
        {'R', "ix", dir128.c_str(), "t", {35, 1234}},
        {'M', "ix", nowhere, dir128.c_str(), {35, 1234}},
        {'R', "ix", nowhere, dir128.c_str(), {29, 1233}},
        {'X', "ix", nowhere, "t", {2, 2324}},
        {'r', "ix", nowhere, "t", {2, 2324}},
        // 'C' takes a directory as its target, so a 64-byte one passes the
        // checks; creating nowhere/.../ix then fails.
        {'C', "ix", nowhere, name64.c_str(), {140, 2319}},
        {'R', "ix", nowhere, "t", {20, 2312}},
    };
    for (const auto &c : cases) {
        NDXStatus st;
        EXPECT_EQ(moveIndex(c.function, c.name, c.directory, c.target, &st), c.expected)
            << c.function << " " << (c.name ? c.name : "(null)") << " " << (c.target ? c.target : "(null)");
    }
}

TEST(MoveIndex, MissingIndexIsReportedByTheRename) {
    ScratchDir dir;
    NDXStatus st;
    // For 'M' a missing index is reported by the rename step, with the rename's own 20/2312.
    EXPECT_EQ(moveIndex('M', "ix", dir.path().c_str(), "/tmp", &st), (Outcome{20, 2312}));
    fs::create_directory(dir.file("t"));
    EXPECT_EQ(moveIndex('C', "ix", dir.path().c_str(), dir.file("t").c_str(), &st).retcode, 20);
    // For 'C' the target directory for the copy is created before the part is found missing, and
    // it is removed again.
    EXPECT_FALSE(fs::exists(dir.file("t/ix")));  // the target made for the copy is removed again
}

int32_t highestDocno(const std::string &dir, const std::string &name, int32_t generation) {
    FileSet fs = makeFileSet(name, dir, generation, kPrimaryPair, kTextPart);
    // Reads the key file header of the primary text pair at the given generation, which tells
    // which set of files currently occupies that place.
    return KeyFile::open(fs, "rb").readHeader().highest_docno;
}

// Both entry points open an operation: each re-reads the trace switch and
// traces itself and the internal operations it runs, with their parameters.
TEST(MaintenanceTrace, EntryPointsAndInternalOperationsAreTraced) {
    ScratchDir dir(/*enter=*/true);
    writeFullIndex(dir.path(), "ix");
    // One byte is enough to create the switch file; the entry points re-read it on each opening
    // call.
    std::ofstream(trace::kSwitchFile).put('x');
    NDXStatus st;
    ::testing::internal::CaptureStderr();
    NDX_moveIndex('R', "ix", dir.path().c_str(), "iy", &st);
    NDX_deleteIndex(3, "iy", dir.path().c_str(), &st);
    const std::string out = ::testing::internal::GetCapturedStderr();
    // The switch file is removed and the cached switch refreshed so that trace output does not
    // leak into later tests.
    std::remove(trace::kSwitchFile);
    trace::refreshSwitch();
    const char *expected_in_order[] = {
        "=== NDXmoveIndex start ===", " targetname (",   "=== NDX_renameIndex start ===", " newname (",
        "=== NDX_renameIndex end ===", "=== NDXmoveIndex end ===", "=== NDXdeleteIndex start ===", " function (",
        "=== NDX_deleteIndex start ===", " func (",      "=== NDXdeleteIndex end ===",    " (gsp)->processed_index (",
    };
    std::size_t at = 0;
    for (const char *text : expected_in_order) {
        // Searching from the previous match enforces the order: each entry point's start, its
        // parameters, the internal operation it runs and its end line.
        const std::size_t found = out.find(text, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found;
    }
    // The switch file is gone: the next opening call stops the trace.
    ::testing::internal::CaptureStderr();
    // By now "iy" was already deleted, so this call reports a missing index; even so nothing is
    // traced, because the switch is re-read on entry.
    NDX_deleteIndex(3, "iy", dir.path().c_str(), &st);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

constexpr Outcome kIndexInUse{154, errcode::kWriterLockBusy};

// Deletion and every kind of move while another writer holds the index, or
// the name a move would take: refused as in use, and nothing changes; once
// the other writer is gone the same call goes through.
TEST(MaintenanceLock, RefusedWhileAnotherWriterHoldsTheIndexOrTheTarget) {
    const struct {
        const char *what;
        std::function<Outcome(const std::string &dir, const std::string &other, NDXStatus *st)> run;
        // For renames the target name is "iy" in the same directory; for moves it is "ix" in the
        // other directory.
        bool lock_target;  // hold the target name instead of the source
    } cases[] = {
        {"delete 3", [](auto &d, auto &, NDXStatus *st) { return deleteIndex(3, "ix", d.c_str(), st); }, false},
        {"delete 4", [](auto &d, auto &, NDXStatus *st) { return deleteIndex(4, "ix", d.c_str(), st); }, false},
        {"rename", [](auto &d, auto &, NDXStatus *st) { return moveIndex('R', "ix", d.c_str(), "iy", st); }, false},
        {"copy", [](auto &d, auto &o, NDXStatus *st) { return moveIndex('C', "ix", d.c_str(), o.c_str(), st); }, false},
        {"move", [](auto &d, auto &o, NDXStatus *st) { return moveIndex('M', "ix", d.c_str(), o.c_str(), st); }, false},
        {"rename onto a held name", [](auto &d, auto &, NDXStatus *st) { return moveIndex('R', "ix", d.c_str(), "iy", st); },
         true},
        {"move onto a held name", [](auto &d, auto &o, NDXStatus *st) { return moveIndex('M', "ix", d.c_str(), o.c_str(), st); },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        ScratchDir other;
        writeFullIndex(dir.path(), "ix");
        NDXStatus st;
        {
            const bool rename = std::string(c.what).starts_with("rename");
            // The lock lives only inside this block, so the call after the block runs with no
            // other writer present.
            const WriterLock held = !c.lock_target ? WriterLock("ix", dir.path())
                                    : rename       ? WriterLock("iy", dir.path())
                                                   : WriterLock("ix", other.path());
            const std::set<std::string> before = treeOf(dir.file("ix"));
            EXPECT_EQ(c.run(dir.path(), other.path(), &st), kIndexInUse);
            // The index is as it was, and no copy or new name appeared.
            EXPECT_EQ(treeOf(dir.file("ix")), before);
            // Neither the new name nor a copy may appear when the call is refused.
            EXPECT_FALSE(fs::exists(dir.file("iy")));
            EXPECT_FALSE(fs::exists(other.file("ix")));
        }
        // The same call must now succeed, showing that the refusal came from the lock and not from
        // the arguments.
        EXPECT_EQ(c.run(dir.path(), other.path(), &st), (Outcome{0, 0}));
    }
}

// The lock is the one builds take: a writer in another process holds it
// until it ends, and its death frees the index.
TEST(MaintenanceLock, AWriterInAnotherProcessHoldsTheIndexUntilItEnds) {
    ScratchDir dir;
    writeFullIndex(dir.path(), "ix");
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    // The child takes the lock, reports it over the ready pipe, then blocks on the release pipe;
    // any pipe failure ends it with a distinct exit code.
    if (child == 0) {
        const WriterLock held("ix", dir.path());
        if (write(ready[1], "y", 1) != 1) _exit(2);
        char go;
        if (read(release[0], &go, 1) != 1) _exit(3);
        _exit(0);  // dies holding the lock
    }
    char c = 0;
    // Waiting for the ready byte guarantees the child holds the lock before the parent tries to
    // delete or rename.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const std::set<std::string> before = treeOf(dir.path());
    NDXStatus st;
    EXPECT_EQ(deleteIndex(3, "ix", dir.path().c_str(), &st), kIndexInUse);
    // The refusal names the index directory in errfname1.
    EXPECT_STREQ(st.errfname1, dir.file("ix").c_str());
    EXPECT_EQ(moveIndex('R', "ix", dir.path().c_str(), "iy", &st), kIndexInUse);
    EXPECT_EQ(treeOf(dir.path()), before);
    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = 0;
    // waitpid ensures the child is gone before the retry, so the retry depends on the lock being
    // freed by the process's end.
    waitpid(child, &status, 0);
    EXPECT_EQ(deleteIndex(3, "ix", dir.path().c_str(), &st), (Outcome{0, 0}));
    // The lock file goes with the index.
    EXPECT_EQ(treeOf(dir.path()), std::set<std::string>{});
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST(MoveFileSet, NewHalfReplacesTheCurrentOne) {
    ScratchDir dir;
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kMainHalf);
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kSuppHalf);
    ndx::testing::writeHalf(dir.path(), "ix", kTextPart, kNewSuppHalf);
    // A file only the old half has must vanish, showing that the target half's files are deleted
    // rather than merged with the new ones.
    touch(dir.file("ix/Fullsupp/ndx.PSC"));  // a file the new half does not have
    // The header's highest document number identifies which files are in place: the current half's
    // value before the move, the new half's after.
    EXPECT_EQ(highestDocno(dir.path(), "ix", kSuppHalf), 102);
    moveFileSet(makeFileSet("ix", dir.path(), kNewSuppHalf, kPrimaryPair, kTextPart),
                makeFileSet("ix", dir.path(), kSuppHalf, kPrimaryPair, kTextPart));
    // After the move the ".new" half directory no longer exists; it was renamed onto Fullsupp.
    EXPECT_FALSE(fs::exists(dir.file("ix/Fullsupp.new")));
    EXPECT_FALSE(fs::exists(dir.file("ix/Fullsupp/ndx.PSC")));
    EXPECT_EQ(highestDocno(dir.path(), "ix", kSuppHalf), 302);
    EXPECT_TRUE(fs::exists(dir.file("ix/Fullsupp/ndx.LEY")));
}

TEST(MoveFileSet, WorkPairBecomesTheNewHalf) {
    ScratchDir dir;
    ndx::testing::writePair(makeFileSet("ix", dir.path(), kWorkPair, kPrimaryPair, kTextPart),
                            {{ndx::testing::gramKey('a', 'a'), {{42, {1}}}}});
    moveFileSet(makeFileSet("ix", dir.path(), kWorkPair, kPrimaryPair, kTextPart),
                makeFileSet("ix", dir.path(), kNewSuppHalf, kPrimaryPair, kTextPart));
    // The work pair's key and posting files are moved out of the directory above the index, not
    // copied.
    EXPECT_FALSE(fs::exists(dir.file("ix.KKK")));
    EXPECT_FALSE(fs::exists(dir.file("ix.PPP")));
    EXPECT_EQ(highestDocno(dir.path(), "ix", kNewSuppHalf), 42);
    // Moving into a half generation puts the files inside that half's directory, here
    // Fullsupp.new.
    EXPECT_TRUE(fs::exists(dir.file("ix/Fullsupp.new/ndx.POS")));
}

TEST(RenameIndexPart, MovesOnePartIntoAnotherIndexButNeverOverAHalf) {
    ScratchDir dir;
    writeFullIndex(dir.path(), "ix");
    ndx::testing::writeHalf(dir.path(), "tmp", kTextPart, kMainHalf);
    const std::set<std::string> before = treeOf(dir.file("ix"));
    const Outcome refused = outcomeOf([&] { renameIndexPart("ix", dir.path(), "tmp", dir.path(), kTextPart); });
    // tmp already has a text main half, so moving the text part there is refused with 9/459 and
    // the source tree stays unchanged.
    EXPECT_EQ(refused, (Outcome{9, 459}));
    EXPECT_EQ(treeOf(dir.file("ix")), before);

    // tmp has no item half, so the item part moves: its halves and ndx.RLF leave ix, while ndx.STP
    // stays.
    renameIndexPart("ix", dir.path(), "tmp", dir.path(), kItemPart);
    EXPECT_FALSE(fs::exists(dir.file("ix/Itemmain")));
    EXPECT_FALSE(fs::exists(dir.file("ix/ndx.RLF")));
    EXPECT_TRUE(fs::exists(dir.file("tmp/ndx.RLF")));
    EXPECT_TRUE(fs::exists(dir.file("ix/ndx.STP")));  // stop words belong to the text part
    IndexReader moved = IndexReader::open("tmp", dir.path(), kItemPart);
    // The moved supplementary half still carries its deletion list, so document 101 stays deleted
    // under the new index.
    EXPECT_TRUE(moved.supplementaryHalf()->deleted.contains(101));
}

}  // namespace
