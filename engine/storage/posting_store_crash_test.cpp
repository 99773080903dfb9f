// Crash safety of in-place updates: a child process updates the postings
// of a few keys version after version (insertions, deletions, keys that
// grow from small lists into trees with root splits and are emptied again)
// and is killed at a random moment. Each version is written as the update
// protocol writes a half: the store reads the companions of the current
// half directory and writes new ones into the ".new" half directory with
// the new key records; then ".new" is switched in by two renames. After
// the kill the switch is finished or dropped, and the index must read back
// exactly as the version its key records name (compared with a model that
// replays the versions), and a next update must succeed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "frame/test_support.h"
#include "storage/index_files.h"
#include "storage/posting_codec.h"
#include "storage/posting_store.h"

namespace ndx {
namespace {

namespace fsys = std::filesystem;
using Model = std::map<int32_t, std::vector<uint32_t>>;

constexpr std::size_t kKeys = 6;

struct Change {
    std::vector<int32_t> gone;
    Model add;
};

// What version v does to key k, drawn from v, k and the key's postings.
Change changeOf(uint32_t v, std::size_t k, const Model &m) {
    std::minstd_rand rng(v * 7919u + static_cast<uint32_t>(k));
    Change c;
    const bool empty_it = v % 11 == k;
    for (const auto &entry : m) {
        if (empty_it || rng() % 7 == 0) c.gone.push_back(entry.first);
    }
    // Key 0 takes a document or none per version, never a long one, so it
    // stays a small list (the store never converts a key down): every
    // version holds one, whenever the kills fall.
    const bool stays_small = k == 0;
    const auto adds = static_cast<int>(stays_small ? rng() % 2 : rng() % (4 + 8 * k));
    for (int i = 0; i < adds; ++i) {
        const auto doc = static_cast<int32_t>(rng() % 4000);
        if (m.contains(doc) || c.add.contains(doc)) continue;
        const bool long_document = !stays_small && rng() % 13 == 0;
        const auto n = static_cast<uint32_t>(long_document ? 500 + rng() % 3000 : rng() % 16);
        std::vector<uint32_t> &positions = c.add[doc];
        uint32_t pos = 0;
        for (uint32_t j = 0; j < n; ++j) positions.push_back(pos += 1 + static_cast<uint32_t>(rng() % 200));
    }
    return c;
}

void applyChange(Model &m, const Change &c) {
    for (int32_t doc : c.gone) m.erase(doc);
    m.insert(c.add.begin(), c.add.end());
}

std::vector<Model> modelsAt(uint32_t version) {
    std::vector<Model> models(kKeys);
    for (uint32_t v = 1; v <= version; ++v) {
        for (std::size_t k = 0; k < kKeys; ++k) applyChange(models[k], changeOf(v, k, models[k]));
    }
    return models;
}

std::vector<uint8_t> streamOf(const Model &m) {
    posting::PostingEncoder enc;
    for (const auto &[doc, positions] : m) {
        enc.startDocument(doc);
        for (uint32_t p : positions) enc.addPosition(p);
    }
    return enc.finish();
}

struct Version {
    uint32_t number = 0;
    std::vector<KeyRecord> records;
};

class StoreCrashTest : public ::testing::Test {
protected:
    StoreCrashTest() {
        current_ = makeFileSet("idx", dir_.path(), kMainHalf, kPrimaryPair, kTextPart);
        current_.block_kb = {32, 4, 4};
        next_ = current_;
        next_.generation = kNewMainHalf;
        createIndexDirectories(current_);
        PostingStore::createFiles(current_, current_, true);
        Version empty;
        KeyRecord r{};
        r.posting_flags = storage_kind::kSmall;
        r.offset_low = kNoBlock;
        r.last_docno = -1;
        empty.records.assign(kKeys, r);
        writeVersion(halfDir(current_), empty);
    }

    std::string halfDir(const FileSet &fs) const { return buildPath(fs, selector::kHalfDirectory); }
    std::string oldDir() const { return halfDir(current_) + ".old"; }

    static void writeVersion(const std::string &dir, const Version &v) {
        std::ofstream out(dir + "/keys", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(&v.number), sizeof v.number);
        out.write(reinterpret_cast<const char *>(v.records.data()),
                  static_cast<std::streamsize>(v.records.size() * sizeof(KeyRecord)));
    }

    Version readVersion() const {
        Version v;
        v.records.resize(kKeys);
        std::ifstream in(halfDir(current_) + "/keys", std::ios::binary);
        in.read(reinterpret_cast<char *>(&v.number), sizeof v.number);
        in.read(reinterpret_cast<char *>(v.records.data()), static_cast<std::streamsize>(kKeys * sizeof(KeyRecord)));
        EXPECT_TRUE(in) << "the key records of the current half";
        return v;
    }

    // Writes version v + 1 into ".new" and switches it in.
    Version update(Version v) {
        const std::vector<Model> models = modelsAt(v.number);
        ++v.number;
        fsys::remove_all(halfDir(next_));
        fsys::create_directories(halfDir(next_));
        std::unique_ptr<PostingStore> store = PostingStore::openForUpdate(current_, next_);
        store->begin();
        for (std::size_t k = 0; k < kKeys; ++k) {
            const Change c = changeOf(v.number, k, models[k]);
            store->takeKey(v.records[k]);
            store->deleteDocuments(c.gone);
            store->insert(streamOf(c.add));
            store->finishKey(v.records[k]);
        }
        store->commit();
        store->close();
        writeVersion(halfDir(next_), v);
        fsys::rename(halfDir(current_), oldDir());
        fsys::rename(halfDir(next_), halfDir(current_));
        fsys::remove_all(oldDir());
        return v;
    }

    // Finishes a switch whose first rename was done, or drops ".new".
    void recover() {
        if (!fsys::exists(halfDir(current_))) {
            fsys::rename(fsys::exists(halfDir(next_)) ? halfDir(next_) : oldDir(), halfDir(current_));
        }
        fsys::remove_all(halfDir(next_));
        fsys::remove_all(oldDir());
    }

    void expectVersion(const Version &v) {
        const std::vector<Model> models = modelsAt(v.number);
        std::unique_ptr<PostingStore> store = PostingStore::openForReading(current_);
        for (std::size_t k = 0; k < kKeys; ++k) {
            ASSERT_EQ(store->read(v.records[k]), streamOf(models[k])) << "version " << v.number << " key " << k;
            ASSERT_EQ(v.records[k].doc_count, static_cast<int32_t>(models[k].size()));
        }
    }

    testing::ScratchDir dir_;
    FileSet current_;
    FileSet next_;
};

TEST_F(StoreCrashTest, AKilledUpdateLeavesTheOldOrTheNewVersion) {
    std::minstd_rand rng(77);
    uint32_t reached = 0;
    int interrupted = 0;
    std::set<uint8_t> kinds;
    // The kill comes 5 ms to 65 ms after the start; on a loaded machine a
    // round without a new version widens the window for the next one.
    uint32_t window = 60;
    // Rounds go on until the recovered versions have shown branch-rooted
    // trees too: how many versions a round covers depends on the machine's
    // speed.
    const auto both_kinds = [&] { return kinds.contains(storage_kind::kSmall) && kinds.contains(storage_kind::kBranchRoot); };
    for (int round = 0; round < 400 && (round < 30 || reached <= 10 || !both_kinds()); ++round) {
        const Version start = readVersion();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Version v = start;
            try {
                for (;;) v = update(v);
            } catch (...) {
                ::_exit(3);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % window));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the updates failed on their own: " << WEXITSTATUS(status);
        interrupted += fsys::exists(halfDir(next_)) ? 1 : 0;
        recover();
        const Version now = readVersion();
        ASSERT_GE(now.number, start.number);
        expectVersion(now);
        if (HasFatalFailure()) return;
        for (const KeyRecord &r : now.records) kinds.insert(r.posting_flags);
        window = now.number == start.number ? std::min<uint32_t>(window * 2, 4000) : 60;
        reached = now.number;
    }
    EXPECT_GT(reached, 10u) << "the killed processes committed versions";
    EXPECT_GT(interrupted, 0) << "some kills fell into an update";
    EXPECT_TRUE(both_kinds()) << "the recovered versions held small lists and branch-rooted trees; seen: "
                              << ::testing::PrintToString(kinds) << " up to version " << reached;
    const Version after = update(readVersion());
    expectVersion(after);
}

}  // namespace
}  // namespace ndx
