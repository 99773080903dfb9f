// The lock protocol between real processes (fork) and between threads:
// readers hold off a switch, writers exclude each other, a clear gives up
// after its wait, and a writer killed in the middle of a switch leaves
// readers refusing until a clear or a compile repairs the dictionary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "thesaurus/cnet_status.h"
#include "thesaurus/compiler.h"
#include "thesaurus/dict_lock.h"
#include "thesaurus/dictionary.h"
#include "thesaurus/thesaurus_test_support.h"

namespace ndx::testing {
namespace {

using cnet::DictionaryPlace;

const char kOld[] = ":WORDS:SYNONYM\ncar\nautomobile\n";
const char kNew[] = ":WORDS:SYNONYM\nsea\nocean\nmain\n";

// A child process that runs body and exits with its value; the parent and
// the child talk through two pipes: the child writes one byte when it is
// ready, and waits for one byte before it goes on.
class Child {
public:
    template <class Body>
    explicit Child(Body &&body) {
        if (::pipe(ready_) != 0 || ::pipe(go_) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            const int rc = body(*this);
            ::_exit(rc);
        }
    }
    ~Child() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        for (int fd : {ready_[0], ready_[1], go_[0], go_[1]}) ::close(fd);
    }
    // In the child.
    void signalReady() const { (void)!::write(ready_[1], "r", 1); }
    void awaitGo() const {
        char c;
        (void)!::read(go_[0], &c, 1);
    }
    // In the parent.
    void awaitReady() const {
        char c;
        ASSERT_EQ(::read(ready_[0], &c, 1), 1);
    }
    void go() const { (void)!::write(go_[1], "g", 1); }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    bool waited_ = false;
};

int liveWords(const ThesaurusDir &dir, CnetStatus *status) {
    return ndxCNETgetInfo("th", dir.path().c_str(), nullptr, nullptr, 0, status);
}

TEST(LockTest, ACompileWaitsForAReaderAndThenSwitches) {
    ThesaurusDir dir;
    ASSERT_EQ(dir.compileText(kOld).retcode, 0);
    Child reader([&](Child &self) {
        const DictionaryPlace place("th", dir.path().c_str(), 0);
        const cnet::ReadLock lock(place);
        self.signalReady();
        ::sleep(2);
        // Still the old dictionary while the lock is held.
        return static_cast<int>(cnet::readHeader(place).words);
    });
    reader.awaitReady();
    EXPECT_EQ(dir.compileText(kNew).retcode, 0);
    const int status = reader.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    CnetStatus info;
    EXPECT_EQ(liveWords(dir, &info), 3);
}

TEST(LockTest, ASecondWriterIsRefusedAtOnce) {
    ThesaurusDir dir;
    ASSERT_EQ(dir.compileText(kOld).retcode, 0);
    Child writer([&](Child &self) {
        const DictionaryPlace place("th", dir.path().c_str(), 0);
        const cnet::Output quiet;
        cnet::WriterLocks locks(place, quiet);
        locks.takeRegistration();
        self.signalReady();
        self.awaitGo();
        return 0;
    });
    writer.awaitReady();
    CnetStatus status = dir.compileText(kNew);
    EXPECT_EQ(status.retcode, 531);
    EXPECT_EQ(status.errcode, cnet::errcode::kLockRegistration);
    ndxCNETclear("th", dir.path().c_str(), &status);
    EXPECT_EQ(status.retcode, 531);
    // Readers were not disturbed by either attempt.
    EXPECT_EQ(liveWords(dir, &status), 2);
    writer.go();
    writer.wait();
    EXPECT_EQ(dir.compileText(kNew).retcode, 0);
}

TEST(LockTest, AClearGivesUpAfterItsWaitAndLeavesTheDictionaryReadable) {
    ThesaurusDir dir;
    ASSERT_EQ(dir.compileText(kOld).retcode, 0);
    Child reader([&](Child &self) {
        const DictionaryPlace place("th", dir.path().c_str(), 0);
        const cnet::ReadLock lock(place);
        self.signalReady();
        self.awaitGo();
        return 0;
    });
    reader.awaitReady();
    CnetStatus status;
    ndxCNETclear("th", dir.path().c_str(), &status);
    EXPECT_EQ(status.retcode, 531);
    EXPECT_EQ(status.errcode, cnet::errcode::kLockClear);
    reader.go();
    reader.wait();
    EXPECT_EQ(liveWords(dir, &status), 2);
    ndxCNETclear("th", dir.path().c_str(), &status);
    EXPECT_EQ(status.retcode, 0);
}

TEST(LockTest, ReadersInThreadsHoldOffAWriter) {
    ThesaurusDir dir;
    ASSERT_EQ(dir.compileText(kOld).retcode, 0);
    const DictionaryPlace place("th", dir.path().c_str(), 0);
    auto reader = std::make_unique<cnet::ReadLock>(place);
    std::thread other([&] {
        const cnet::ReadLock second(place);  // readers share
        const cnet::Output quiet;
        cnet::WriterLocks locks(place, quiet);
        locks.takeRegistration();
        try {
            locks.takeUpdate(1);
            ADD_FAILURE() << "the update lock was granted beside a reader";
        } catch (const cnet::CnetError &e) {
            EXPECT_EQ(e.status().retcode, 531);
        }
        locks.releaseRegistration();
    });
    other.join();
    reader.reset();
    // The marker was put back: the live set was never touched.
    CnetStatus status;
    EXPECT_EQ(liveWords(dir, &status), 2);
}

TEST(LockTest, AWriterKilledInTheSwitchLeavesReadersRefusingUntilRepaired) {
    for (const bool repair_by_clear : {true, false}) {
        SCOPED_TRACE(repair_by_clear ? "clear" : "compile");
        ThesaurusDir dir;
        ASSERT_EQ(dir.compileText(kOld).retcode, 0);
        writeFileBytes(dir.file("new.def"), kNew);
        Child writer([&](Child &) {
            const std::string def = dir.file("new.def");
            CnetInput input{};
            input.kind = CNET_INPUT_FILE;
            input.file_name = def.c_str();
            CnetCodepage cp{};
            cp.codepage = 8;
            CnetOptions options{};
            options.flags = CNET_OPTION_REBUILD;
            const cnet::Output quiet;
            cnet::compileThesaurus({"th", dir.path().c_str(), &input, &cp, &options, 0}, quiet, [](int renamed) {
                if (renamed == 1) ::raise(SIGKILL);
            });
            return 0;
        });
        const int status = writer.wait();
        ASSERT_TRUE(WIFSIGNALED(status));
        CnetStatus info;
        EXPECT_EQ(liveWords(dir, &info), 0);
        EXPECT_EQ(info.retcode, 543);
        std::vector<CnetResultItem> items(4);
        CnetResultList results{items.data(), 0};
        const CnetBaseWord word = baseWord("car");
        const CnetReferRequest request = everyRelation(4, 1);
        ndxCNETrefer(nullptr, "th", dir.path().c_str(), &word, &request, 0, &results, &info);
        EXPECT_EQ(info.retcode, 543);
        if (repair_by_clear) {
            ndxCNETclear("th", dir.path().c_str(), &info);
            EXPECT_EQ(info.retcode, 0);
            EXPECT_EQ(liveWords(dir, &info), 0);
            EXPECT_EQ(info.retcode, 543);
        }
        EXPECT_EQ(dir.compileText(kNew).retcode, 0);
        EXPECT_EQ(liveWords(dir, &info), 3);
        EXPECT_EQ(dir.verify().retcode, 0);
    }
}

}  // namespace
}  // namespace ndx::testing
