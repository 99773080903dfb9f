#include "logic/report.h"

#include <gtest/gtest.h>

#include "view/fake_window_system.h"

namespace wzd {
namespace {

class RecordingDialogs : public ReportDialogs {
public:
    std::vector<std::string> opened;
    int exitConfirmation() override {
        opened.push_back("exit");
        return kExitNo;
    }
    int connectionError(const std::string &text) override {
        opened.push_back("connection: " + text);
        return 1155;
    }
};

struct ReportCase {
    int id;
    std::deque<Answer> answers;
    int expected;
    std::vector<std::string> trace;
    std::vector<std::string> dialogs;
};

TEST(ReportRegException, PresentsEachIdAsItsTableSays) {
    const std::string caption = "Norvik Product Registration";
    const StringTable &strings = englishStrings();
    const ReportCase cases[] = {
        {114, {Answer::Ok}, kAnswerOk, {"message Ok: " + caption + ": COM Initialization Failed."}, {}},
        {2200, {Answer::Ok}, kAnswerOk, {"message Ok: " + caption + ": " + strings.text(134)}, {}},
        {606, {Answer::Ok}, kAnswerOk, {"message Ok: " + caption + ": "}, {}},
        {136, {Answer::Yes}, kAnswerYes, {"message YesNo: " + caption + ": " + strings.text(136)}, {}},
        {601, {Answer::No}, kAnswerNo, {"message YesNo: " + caption + ": " + strings.text(601)}, {}},
        {1049, {}, kExitNo, {}, {"exit"}},
        {127, {}, 1155, {}, {"connection:  "}},
        {126, {}, kNoAnswer, {}, {}},
        {4711, {}, kNoAnswer, {}, {}},
    };
    for (const ReportCase &c : cases) {
        FakeWindowSystem windows;
        windows.answers = c.answers;
        RecordingDialogs dialogs;
        EXPECT_EQ(ReportRegException(CRegException(strings, c.id), windows, strings, dialogs), c.expected) << c.id;
        EXPECT_EQ(windows.trace, c.trace) << c.id;
        EXPECT_EQ(dialogs.opened, c.dialogs) << c.id;
        EXPECT_TRUE(windows.answers.empty()) << c.id;
    }
}

TEST(CRegException, FiveWaysOfMakingTheText) {
    StringTable strings;
    strings.set(1, "one.");
    strings.set(2, "two.");
    strings.set(3, "three.");
    strings.set(127, " ");
    const CRegException fromId(strings, 1, 1009);
    EXPECT_EQ(fromId.text(), "one.");
    EXPECT_EQ(fromId.focus(), 1009);
    EXPECT_EQ(CRegException(strings, 1, 2, 0).text(), "one.two.");
    EXPECT_EQ(CRegException(strings, 1, 2, 3, 0).text(), "one.two.three.");
    const CRegException textFirst(strings, std::string("Connection refused."), 127);
    EXPECT_EQ(textFirst.text(), "Connection refused. ");
    EXPECT_EQ(textFirst.id(), 127);
    EXPECT_EQ(CRegException(strings, 1, std::string(" 10061")).text(), "one. 10061");
}

}  // namespace
}  // namespace wzd
