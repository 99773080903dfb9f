// The crash and fault matrix over every writing path of the engine.
//
// A table of writing paths (builds 'N', 'A' batch and online with a small
// pool, so that sections are flushed and merged; a deletion; a merge of
// halves; a thesaurus compile and clear) meets a table of fault kinds (a
// crash at step n: that step and every later one fails, as if the process
// had died there; one step failing with EIO or ENOSPC; one rename failing).
// Each path runs once under the fault-injecting file system to count its
// steps, then once per step and fault kind. After each run, before any
// other writer, the index (or dictionary) opens, verifies, and holds
// exactly the old or the new contents: every key of every half and pair of
// both parts with its postings, the deletion lists, and for a dictionary
// its four files. Then a following operation must succeed: when the old
// contents stand, the same operation again (giving the new ones) or, every
// other step, another writing operation; when the new contents stand, the
// other operation. Afterwards the directories hold exactly what they hold
// after the same operations without faults, so no work file or leftover
// of the cut-short run outlives the next writer, whichever it is.
//
// The small matrix runs with the tests. NDX_FAULT_MATRIX=large (see
// scripts/fault-matrix.sh) runs larger fixtures, every errno at every step,
// and prints the steps covered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "indexing/build_test_support.h"
#include "frame/fault_file_system.h"
#include "frame/test_support.h"
#include "ndx4base.h"
#include "storage/deletion_list.h"
#include "storage/index_reader.h"

namespace ndx::testing {
namespace {

namespace fs = std::filesystem;

bool largeMatrix() {
    const char *v = std::getenv("NDX_FAULT_MATRIX");
    return v != nullptr && std::string(v) == "large";
}

// Fixture sizes: documents of the first build, documents an add brings.
struct Scale {
    int32_t base_docs;
    int32_t added_docs;
    int words_per_doc;
};

Scale scale() { return largeMatrix() ? Scale{12, 6, 30} : Scale{8, 4, 24}; }

const char *const kVocabulary[] = {"apple",  "berry",  "cherry", "damson", "elder",  "figtree", "grape",
                                   "hazel",  "iris",   "juniper", "kumquat", "lemon", "mango",   "nectar",
                                   "olive",  "peach",  "quince", "rowan",  "sloe",   "tamarind", "ugli",
                                   "vanilla", "walnut", "yarrow"};
constexpr int kVocabularySize = sizeof kVocabulary / sizeof kVocabulary[0];

std::string documentText(int32_t docno) {
    std::string text;
    for (int i = 0; i < scale().words_per_doc; ++i) {
        text += kVocabulary[(docno * 7 + i * 5 + i * i) % kVocabularySize];
        text += ' ';
    }
    return text + std::to_string(docno);
}

std::string itemText(int32_t docno) { return "code" + std::to_string(docno % 7); }

// Every key of both pairs of both halves of a part with its postings, and
// the halves' deletion lists, as text; "absent" without a main half.
std::string describePart(const std::string &name, const std::string &dir, const IndexPart &part) {
    std::ostringstream out;
    try {
        IndexReader reader = IndexReader::open(name, dir, part);
        auto half = [&out](const char *what, OpenHalf &h) {
            out << what << " deleted";
            for (int32_t d : h.deleted.numbers()) out << ' ' << d;
            out << '\n';
            auto pair = [&out](const char *which, OpenPair &p) {
                for (const auto &[key, postings] : readPair(p)) {
                    out << which << ' ' << key << " last " << postings.last_docno << " docs " << postings.doc_count
                        << (postings.no_postings ? " none" : "") << ':';
                    for (const auto &[docno, positions] : postings.docs) {
                        out << ' ' << docno << '(';
                        for (uint32_t pos : positions) out << pos << ',';
                        out << ')';
                    }
                    out << '\n';
                }
            };
            pair("primary", h.primary);
            if (h.xindex) pair("xindex", *h.xindex);
        };
        half("main", reader.mainHalf());
        if (OpenHalf *supp = reader.supplementaryHalf()) half("supp", *supp);
    } catch (const CNdxException &e) {
        if (e.status().retcode == 20) return "absent\n";
        return "open failed " + std::to_string(e.status().retcode) + "/" + std::to_string(e.status().errcode) + "\n";
    }
    NDXVerifyInfo info{};
    NDXStatus st{};
    const uint8_t which = part.processed_bit == NDX_PROCESSED_FULL ? NDX_VERIFY_FULL : 0;
    NDXverifyIndex(name.c_str(), dir.c_str(), nullptr, static_cast<uint8_t>(which | NDX_VERIFY_QUIET), &info, &st);
    out << "verify " << st.retcode << '/' << st.errcode << " main " << info.main_first << '-' << info.main_last << ':'
        << info.main_count << " supp " << info.supp_first << '-' << info.supp_last << ':' << info.supp_count << '\n';
    return out.str();
}

std::string describeIndex(const std::string &name, const std::string &dir) {
    return "[text]\n" + describePart(name, dir, kTextPart) + "[item]\n" + describePart(name, dir, kItemPart);
}

std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a reader of a dictionary sees: its summary, its verification, its
// four files and its item index.
std::string describeDictionary(const std::string &name, const std::string &dir) {
    std::ostringstream out;
    CnetInfo info{};
    CnetStatus st{};
    const int32_t words = ndxCNETgetInfo(name.c_str(), dir.c_str(), nullptr, &info, 0, &st);
    out << "info " << st.retcode << '/' << st.errcode << " words " << words << " groups " << info.groups << '\n';
    if (st.retcode != 0) return out.str();
    CnetOptions quiet{};
    ndxCNETverify(name.c_str(), dir.c_str(), &quiet, nullptr, 0, &st);
    out << "verify " << st.retcode << '/' << st.errcode << '\n';
    for (const char *ext : {"wdf", "wdv", "grf", "grv"}) {
        const std::string bytes = fileBytes(dir + "/" + name + "." + ext);
        out << ext << ' ' << bytes.size() << ' ' << std::hash<std::string>{}(bytes) << '\n';
    }
    return out.str() + describeIndex(name, dir);
}

// A piece of a segmented stream: four hex digits. How a stream is cut into
// pieces may differ after a failed write (ENOSPC ends a piece), its
// contents may not, and they are compared whole.
bool isStreamPiece(const fs::path &p) {
    const std::string n = p.filename().string();
    return n.size() == 4 && n.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Every file and directory below dir, relative to it, with file sizes;
// stream directories without their pieces.
std::string listing(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::recursive_directory_iterator(dir)) {
        if (isStreamPiece(e.path())) continue;
        std::string n = fs::relative(e.path(), dir).string();
        if (e.is_regular_file()) n += " " + std::to_string(e.file_size());
        names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string &n : names) out += n + "\n";
    return out;
}

// The first line where two descriptions differ, for failure messages.
std::string firstDifference(const std::string &a, const std::string &b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ga = static_cast<bool>(std::getline(sa, la));
        const bool gb = static_cast<bool>(std::getline(sb, lb));
        if (!ga && !gb) return "(equal)";
        if (!ga || !gb || la != lb) return "line " + std::to_string(line) + ": '" + la + "' vs '" + lb + "'";
    }
}

// The scratch directory: the index ix in out/, its work directory work/,
// the dictionary th and its definitions in th/; a copy of all three as the
// starting point of every run.
class Workspace {
public:
    Workspace() : dir_(true) {
        for (const char *d : {"out", "work", "th"}) fs::create_directories(dir_.file(d));
    }
    std::string out() const { return dir_.file("out"); }
    std::string work() const { return dir_.file("work"); }
    std::string th() const { return dir_.file("th"); }

    // Empty directories.
    void reset() {
        for (const char *d : {"out", "work", "th"}) {
            fs::remove_all(dir_.file(d));
            fs::create_directories(dir_.file(d));
        }
    }
    void save() {
        fs::remove_all(dir_.file("saved"));
        fs::create_directories(dir_.file("saved"));
        for (const char *d : {"out", "work", "th"}) {
            fs::copy(dir_.file(d), dir_.file("saved") + "/" + d, fs::copy_options::recursive);
        }
    }
    void restore() {
        for (const char *d : {"out", "work", "th"}) {
            fs::remove_all(dir_.file(d));
            fs::copy(dir_.file("saved") + "/" + d, dir_.file(d), fs::copy_options::recursive);
        }
    }
    std::string listingOfAll() const {
        return "[out]\n" + listing(out()) + "[work]\n" + listing(work()) + "[th]\n" + listing(th());
    }

    // A build of documents first..last with text and one character item,
    // through a pool small enough to be flushed several times.
    NDXStatus build(char operation, char batchonline, int32_t first, int32_t last) const {
        NDXCreateParm parm{};
        parm.index_type = 2;
        parm.codepage = 1;
        parm.index_purpose = 3;
        parm.block_threshold = -1;
        parm.block_size = 0xFFFF;
        NDXSysParm sys{};
        sys.poolsize = 8192;
        sys.poolsizedelta = 8192;
        sys.displaylog = 'N';
        NDXStatus st{};
        void *h = nullptr;
        int32_t maxdoc = 0;
        NDXcreateIndexInit(&h, "ix", out().c_str(), work().c_str(), operation, batchonline,
                           &parm, &sys, &maxdoc, &st);
        for (int32_t d = first; d <= last && st.retcode == 0; ++d) {
            const std::string text = documentText(d);
            int32_t start = 0;
            NDXcreateIndexOneDoc(h, text.data(), static_cast<int32_t>(text.size()), d, &start, nullptr, &st);
            if (st.retcode != 0) break;
            const std::string value = itemText(d);
            NDXItem item{};
            item.item_number = 1;
            item.item_type = 'C';
            item.char_ptr = value.c_str();
            item.char_len = static_cast<int16_t>(value.size());
            NDXcreateItemIndexOneDoc(h, d, 1, &item, &st);
        }
        if (st.retcode == 0) NDXcreateIndexLast(h, &st);
        if (st.retcode == 0) NDXcreateIndexTerm(h, 'G', &st);
        return st;
    }

    NDXStatus deleteDocs(std::vector<int32_t> docs) const {
        NDXSysParm sys{};
        sys.displaylog = 'N';
        NDXStatus st{};
        void *h = nullptr;
        NDXdeleteDoc(&h, "ix", out().c_str(), work().c_str(), docs.data(), static_cast<int32_t>(docs.size()), &sys,
                     &st);
        if (st.retcode == 0) NDXdeleteDocFinish(h, 'G', &st);
        return st;
    }

    NDXStatus merge() const {
        NDXSysParm sys{};
        sys.displaylog = 'N';
        NDXStatus st{};
        void *h = nullptr;
        NDX_mergeIndex(&h, "ix", out().c_str(), work().c_str(), &sys, &st);
        if (st.retcode == 0) NDX_mergeIndexFinish(h, 'G', &st);
        return st;
    }

    // Compiles definition file number n of the dictionary.
    NDXStatus compile(int n) const {
        const std::string def = th() + "/def" + std::to_string(n) + ".txt";
        CnetInput input{};
        input.kind = CNET_INPUT_FILE;
        input.file_name = def.c_str();
        CnetCodepage cp{};
        cp.codepage = 1;
        CnetOptions options{};
        options.flags = CNET_OPTION_REBUILD;
        CnetStatus st{};
        ndxCNETregist("th", th().c_str(), &input, &cp, &options, 0, &st);
        return engineStatus(st);
    }

    NDXStatus clear() const {
        CnetStatus st{};
        ndxCNETclear("th", th().c_str(), &st);
        return engineStatus(st);
    }

    void writeDefinitions() const {
        const char *const defs[] = {
            ":WORDS:SYNONYM\ncar\nautomobile :80\n:WORDS\n.LOWER_THAN vehicle\ncar\nbicycle :60\n",
            ":WORDS:SYNONYM\nsea\nocean\nmain :70\n:WORDS\n.LOWER_THAN water\nsea\nlake\nriver :50\n",
            ":WORDS:RELATED\nstone\nrock\npebble\n",
        };
        for (int n = 0; n < 3; ++n) {
            std::ofstream(th() + "/def" + std::to_string(n) + ".txt", std::ios::binary) << defs[n];
        }
    }

private:
    // A thesaurus outcome in the engine's record (retcode and errcode).
    static NDXStatus engineStatus(const CnetStatus &c) {
        NDXStatus st{};
        st.retcode = c.retcode;
        st.errcode = c.errcode;
        std::snprintf(st.errfname1, sizeof st.errfname1, "%.200s", c.fname1);
        return st;
    }

    ScratchDir dir_;
};

// One writing path: how its starting state is made, the operation under
// test, what a reader sees, and the operation that follows it when the new
// contents stand.
struct WritingPath {
    const char *name;
    std::function<void(Workspace &)> prepare;
    std::function<NDXStatus(Workspace &)> run;
    std::function<NDXStatus(Workspace &)> next;
    bool dictionary;  // else the index
};

// The index ix: a main half of base documents, a supplementary half of
// added ones, a deletion in each half.
void prepareIndex(Workspace &w) {
    const Scale s = scale();
    ASSERT_EQ(w.build('N', 'B', 0, s.base_docs - 1).retcode, 0);
    ASSERT_EQ(w.build('A', 'B', s.base_docs, s.base_docs + s.added_docs - 1).retcode, 0);
    ASSERT_EQ(w.deleteDocs({1, s.base_docs + 1}).retcode, 0);
}

void prepareDictionary(Workspace &w) {
    w.writeDefinitions();
    ASSERT_EQ(w.compile(0).retcode, 0);
}

int32_t firstNewDoc() { return scale().base_docs + scale().added_docs + 10; }

NDXStatus addDocs(Workspace &w, char batchonline) {
    return w.build('A', batchonline, firstNewDoc(), firstNewDoc() + scale().added_docs - 1);
}

NDXStatus deleteOneMore(Workspace &w) { return w.deleteDocs({2}); }

std::vector<WritingPath> writingPaths() {
    const Scale s = scale();
    return {
        {"rebuild N", prepareIndex,
         [s](Workspace &w) { return w.build('N', 'B', 100, 100 + s.base_docs / 2 + s.added_docs); },
         [](Workspace &w) { return w.deleteDocs({101}); }, false},
        {"add A batch", prepareIndex, [](Workspace &w) { return addDocs(w, 'B'); }, deleteOneMore, false},
        {"add A online", prepareIndex, [](Workspace &w) { return addDocs(w, 'O'); }, deleteOneMore, false},
        {"deletion", prepareIndex, [s](Workspace &w) { return w.deleteDocs({3, s.base_docs + 2}); }, deleteOneMore,
         false},
        {"merge", prepareIndex, [](Workspace &w) { return w.merge(); }, deleteOneMore, false},
        {"thesaurus compile", prepareDictionary, [](Workspace &w) { return w.compile(1); },
         [](Workspace &w) { return w.compile(2); }, true},
        {"thesaurus clear", prepareDictionary, [](Workspace &w) { return w.clear(); },
         [](Workspace &w) { return w.compile(2); }, true},
    };
}

// What a reader of a dictionary sees while its marker of a complete
// dictionary is missing ("Dictionary does not exist." from the read lock)
// or only some of its four files are there ("Dictionary file integrity has
// been lost.", a clear cut short).
bool dictionaryRefused(const std::string &seen) {
    return seen.starts_with("info 543/5653 ") || seen.starts_with("info 541/304 ");
}

// How a run goes wrong at step n.
struct FaultKind {
    const char *name;
    bool crash;  // step n and every later one fail (EIO)
    int err;     // else step n fails once with this errno
    bool renames_only;
};

std::vector<FaultKind> faultKinds() {
    std::vector<FaultKind> kinds = {
        {"crash", true, EIO, false},
        {"EIO", false, EIO, false},
        {"failed rename", false, EXDEV, true},
    };
    if (largeMatrix()) kinds.push_back({"ENOSPC", false, ENOSPC, false});
    return kinds;
}

const char *const kStepNames[] = {"open",   "write",  "truncate", "flush", "flush-directory",
                                  "rename", "link",   "unlink",   "mkdir", "rmdir"};

// Whether a fault kind is tried at step n of the given kind. The large
// matrix tries every kind at every step. The small one tries a failing
// rename and a crash at every rename (the steps that publish), and both a
// crash and a failure once at every kStride-th step, half a stride apart.
constexpr long kStride = 12;

bool tried(const FaultKind &kind, FaultFileSystem::StepKind step, long n) {
    using K = FaultFileSystem::StepKind;
    if (kind.renames_only) return step == K::kRename;
    if (largeMatrix()) return true;
    if (kind.crash) return step == K::kRename || n % kStride == 0;
    return n % kStride == kStride / 2;
}

// The contents after the operation without faults and after what follows.
struct Reference {
    std::string old_state;
    std::string new_state;
    std::string new_listing;
    std::string next_state;  // the new contents, then the following operation
    std::string next_listing;
    std::string old_next_state;  // the old contents, then the following operation
    std::string old_next_listing;
    long steps = 0;
    std::vector<FaultFileSystem::StepKind> kinds;
};

class FaultMatrixTest : public ::testing::Test {
protected:
    std::string describe(const WritingPath &p) const {
        return p.dictionary ? describeDictionary("th", w_.th()) : describeIndex("ix", w_.out());
    }

    // Work files are renamed among themselves while a build sorts; only
    // what lands in the index or dictionary must be on stable storage.
    std::vector<std::string> outsideWorkDirectory(const std::vector<std::string> &lines) const {
        std::vector<std::string> out;
        for (const std::string &line : lines) {
            if (line.find(" -> " + w_.work() + "/") == std::string::npos && !line.starts_with(w_.work() + "/")) {
                out.push_back(line);
            }
        }
        return out;
    }

    Reference reference(const WritingPath &p) {
        Reference r;
        w_.restore();
        r.old_state = describe(p);
        FaultFileSystem counting;
        {
            UseFileSystem use(counting);
            const NDXStatus st = p.run(w_);
            EXPECT_EQ(st.retcode, 0) << p.name << " " << st.errcode << " " << st.errfname1;
        }
        EXPECT_EQ(outsideWorkDirectory(counting.orderViolations()), std::vector<std::string>{}) << p.name;
        EXPECT_EQ(outsideWorkDirectory(counting.unflushedRenames()), std::vector<std::string>{}) << p.name;
        r.steps = counting.steps();
        r.kinds = counting.stepKinds();
        r.new_state = describe(p);
        r.new_listing = w_.listingOfAll();
        EXPECT_NE(r.new_state, r.old_state) << p.name;
        const NDXStatus st = p.next(w_);
        EXPECT_EQ(st.retcode, 0) << p.name << " next " << st.errcode;
        r.next_state = describe(p);
        r.next_listing = w_.listingOfAll();
        w_.restore();
        const NDXStatus old_next = p.next(w_);
        EXPECT_EQ(old_next.retcode, 0) << p.name << " next on the old contents " << old_next.errcode;
        r.old_next_state = describe(p);
        r.old_next_listing = w_.listingOfAll();
        return r;
    }

    // One run of the path with a fault at step n; false when the run ended
    // before reaching step n.
    bool runWithFault(const WritingPath &p, const Reference &r, const FaultKind &kind, long n) {
        w_.restore();
        FaultFileSystem faults;
        NDXStatus st{};
        {
            UseFileSystem use(faults);
            if (kind.crash) {
                faults.crashAtStep(n);
            } else {
                faults.failStep(n, kind.err);
            }
            st = p.run(w_);
        }
        if (!faults.faultHit()) return false;
        const std::string seen = describe(p);
        const bool is_old = seen == r.old_state;
        const bool is_new = seen == r.new_state;
        if (p.dictionary && !is_old && !is_new && dictionaryRefused(seen)) {
            // Cut short in its switch: readers refuse the dictionary until
            // the next compile or clear, which must succeed and clean up.
            ++refused_;
            const NDXStatus follow = p.next(w_);
            EXPECT_EQ(follow.retcode, 0) << "next after a refusal: " << follow.errcode << " " << follow.errfname1;
            const std::string after = describe(p);
            EXPECT_EQ(after, r.next_state) << "next after a refusal: " << firstDifference(after, r.next_state);
            EXPECT_EQ(w_.listingOfAll(), r.next_listing) << "files after next after a refusal";
            return true;
        }
        EXPECT_TRUE(is_old || is_new) << "neither old nor new; against old " << firstDifference(seen, r.old_state)
                                      << "; against new " << firstDifference(seen, r.new_state) << "\nfiles:\n"
                                      << w_.listingOfAll();
        if (!is_old && !is_new) return true;
        if (st.retcode == 0) {
            EXPECT_TRUE(is_new) << "success reported, old contents stand";
        } else {
            EXPECT_NE(st.errcode, 0) << "retcode " << st.retcode << " without an errcode";
        }
        const bool again = is_old && n % 2 == 1;
        const NDXStatus follow = again ? p.run(w_) : p.next(w_);
        EXPECT_EQ(follow.retcode, 0) << (again ? "again" : "next") << ": " << follow.errcode << " "
                                     << follow.errfname1;
        const std::string after = describe(p);
        const std::string &want = again ? r.new_state : is_old ? r.old_next_state : r.next_state;
        EXPECT_EQ(after, want) << (again ? "again" : "next") << ": " << firstDifference(after, want);
        const std::string files = w_.listingOfAll();
        const std::string &want_files = again ? r.new_listing : is_old ? r.old_next_listing : r.next_listing;
        EXPECT_EQ(files, want_files) << (again ? "files after again" : "files after next");
        return true;
    }

    Workspace w_;
    long refused_ = 0;
};

// Failed expectations so far; the matrix goes on with the next fault kind
// after the first failing case of one, so that one run shows every path.
int failures() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

TEST_F(FaultMatrixTest, EveryWritingPathAtEveryStepLeavesTheOldOrTheNewContents) {
    long cases = 0;
    long steps_covered = 0;
    for (const WritingPath &p : writingPaths()) {
        SCOPED_TRACE(p.name);
        w_.reset();
        ASSERT_NO_FATAL_FAILURE(p.prepare(w_));
        w_.save();
        const Reference r = reference(p);
        ASSERT_GT(r.steps, 0);
        steps_covered += r.steps;
        std::map<FaultFileSystem::StepKind, long> per_kind;
        for (FaultFileSystem::StepKind k : r.kinds) ++per_kind[k];
        std::cout << "fault matrix: " << p.name << ": " << r.steps << " steps (";
        for (const auto &[k, count] : per_kind) std::cout << ' ' << kStepNames[static_cast<int>(k)] << ' ' << count;
        std::cout << " )" << std::endl;
        for (const FaultKind &kind : faultKinds()) {
            for (long n = 1; n <= r.steps; ++n) {
                if (!tried(kind, r.kinds[static_cast<std::size_t>(n - 1)], n)) continue;
                SCOPED_TRACE(std::string(kind.name) + " at step " + std::to_string(n) + " of " +
                             std::to_string(r.steps));
                const int failures_before = failures();
                if (runWithFault(p, r, kind, n)) ++cases;
                if (failures() != failures_before) break;
            }
            std::cout << "fault matrix: " << p.name << ": " << kind.name << " done, " << cases << " faulty runs so far"
                      << std::endl;
        }
    }
    std::cout << "fault matrix: " << cases << " faulty runs over " << steps_covered << " steps of "
              << writingPaths().size() << " writing paths and " << faultKinds().size() << " fault kinds; "
              << refused_ << " runs left a dictionary that readers refuse until the next compile or clear\n";
}

}  // namespace
}  // namespace ndx::testing
