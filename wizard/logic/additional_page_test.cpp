// The Additional Information page through the fake window system: the
// survey's sets and answers, what Submit records, saves and sends, and the
// choices of the connection-error dialog.
#include "logic/additional_page.h"

#include <gtest/gtest.h>

#include "logic/connection_dialogs.h"
#include "testing/wizard_fixture.h"

namespace wzd {
namespace {

using Trace = std::vector<std::string>;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Dialog and control numbers used by these tests: the page, the error dialog, the three use-type
// radios, the three question boxes and the first question's label.
constexpr int kPage = dialog::kAdditional;
constexpr int kErrorDialog = dialog::kConnectionError;
constexpr int kHome = 1200, kBusiness = 1201, kHomeBusiness = 1202;
constexpr int kQuestion1 = 1028, kQuestion2 = 1029, kQuestion3 = 1030;
constexpr int kLabel1 = 1112;

// A complete contact, stored by SetUp so each run starts with one on file.
const Fields kUnitedStates = {{"prefix", "Mr."},      {"firstName", "Ann"}, {"lastName", "Lee"},
                              {"addr1", "1 Main St"}, {"city", "Springfield"}, {"stateProv", "IL"},
                              {"zip", "62701"},       {"country", "US"},   {"email", "ann@example.com"}};

// A sender that always succeeds and keeps what it sent.
class AcceptingSender final : public RegistrationSender {
public:
    std::vector<std::string> sent;
    // Appends without throwing, so Submit goes on to the thank-you page.
    void send(const std::string &query) override { sent.push_back(query); }
};

// A printer that answers every request with the same result.
class FixedPrinter final : public RegistrationPrinter {
public:
    explicit FixedPrinter(int result) : result_(result) {}
    int printRegistration() override { return result_; }

private:
    int result_;
};

class AdditionalPageTest : public testing::WizardFixture {
protected:
    void SetUp() override { storeContact(kUnitedStates); }

    void storeContact(const Fields &fields) { storeContactIn(registry, fields); }
    // Writes through a RegistryStore into whichever registry it is given, so cases with their own
    // settings store can hold the same contact; an ASSERT failure returns only from this helper.
    static void storeContactIn(Registry &settings, const Fields &fields) {
        RegistryStore store(settings);
        for (const auto &[name, value] : fields) ASSERT_TRUE(store.writeString(kGeneralSection, name, value));
    }
    // The splash times out; Next on the contact and system pages.
    void reachPage() {
        // The events are queued, not run: InitInstance plays them in order once the app starts.
        windows.timer(dialog::kSplash, CSplashDlg::kTimer);
        windows.command(dialog::kContact, 1026);
        windows.command(dialog::kSystemInfo, 2104);
    }
    void exitFromPage() {
        windows.command(kPage, CAdditionalInfoPage::kExit);
        // Answering the exit confirmation with Yes ends the run that InitInstance starts.
        windows.command(dialog::kExitConfirm, kExitYes);
    }
    // The query text the offline run wrote to the log.
    std::string loggedQuery() const {
        // The query is the log line holding &q18=, which every logged query in these cases
        // contains; the result is empty when no query was logged.
        std::istringstream lines(logText.str());
        for (std::string line; std::getline(lines, line);)
            if (line.find("&q18=") != std::string::npos) return line;
        return {};
    }
    std::vector<std::string> itemTexts(int control) {
        std::vector<std::string> texts;
        // Reads the items from the last state of the control that the fake window system recorded.
        for (const ListItem &item : windows.lastControls[kPage][control].items) texts.push_back(item.text);
        return texts;
    }
    std::vector<std::string> opened() const {
        Trace lines;
        // Keeps only the trace lines that record a dialog opening.
        for (const std::string &line : windows.trace)
            if (line.starts_with("open ")) lines.push_back(line);
        return lines;
    }
};

// The survey part of the query for what the customer did on the page.
struct SurveyCase {
    const char *name;
    std::vector<FakeEvent> actions;  // on the page, before Submit
    std::string surveyPart;
};

TEST_F(AdditionalPageTest, SurveyPartOfTheQueryText) {
    // click queues a button command and choose queues a list selection, both on the page and by
    // control id.
    const auto click = [](int id) { return FakeEvent{FakeEvent::Kind::Command, kPage, id, {}}; };
    const auto choose = [](int id, const char *text) { return FakeEvent{FakeEvent::Kind::Select, kPage, id, text}; };
    // Unanswered questions are sent as %20, and a hyphen is percent-encoded, as in 1-9. q18
    // carries the code of the set shown at Submit, and only that set's answers are sent.
    const SurveyCase cases[] = {
        {"empty survey: Business shown, BUSI sent", {},
         "&q18=BUSI&q19=%20&q12=%20&q20=%20&q8=%20&q21=%20&q9=%20"},
        {"business answers",
         {choose(kQuestion1, "Recommendation"), choose(kQuestion2, "Other"), choose(kQuestion3, "1-9")},
         "&q18=BUSI&q19=%20&q12=RECM&q20=%20&q8=OTHR&q21=%20&q9=1%2d9"},
        {"home answers",
         {click(kHome), choose(kQuestion1, "Price"), choose(kQuestion2, "Web site"), choose(kQuestion3, "Student")},
         "&q18=HOME&q19=PRCE&q12=%20&q20=WEB&q8=%20&q21=STDT&q9=%20"},
        {"business after home answers: the home codes are not sent",
         {click(kHome), choose(kQuestion1, "Price"), click(kBusiness), choose(kQuestion1, "Recommendation")},
         "&q18=BUSI&q19=%20&q12=RECM&q20=%20&q8=%20&q21=%20&q9=%20"},
        {"home/business sends the home codes, one left unanswered",
         {choose(kQuestion1, "Price"), click(kHomeBusiness), choose(kQuestion1, "Brand name"),
          choose(kQuestion3, "Retired")},
         "&q18=HOBU&q19=BRND&q12=%20&q20=%20&q8=%20&q21=RET&q9=%20"},
    };
    for (const SurveyCase &c : cases) {
        SCOPED_TRACE(c.name);
        logText.str("");
        testing::Scratch own;  // a settings store without the answers of earlier cases
        FileRegistry settings(own.path() + "/config");
        storeContactIn(settings, kUnitedStates);
        // Each case gets a fresh window system and app, sharing only the fixture's log and locale.
        FakeWindowSystem pages;
        CRegApp run{PlatformServices{log, settings, locale, pages, own.path() + "/bin/wzdreg"}};
        pages.timer(dialog::kSplash, CSplashDlg::kTimer);
        pages.command(dialog::kContact, 1026);
        pages.command(dialog::kSystemInfo, 2104);
        for (const FakeEvent &action : c.actions) pages.events.push_back(action);
        // Under -connect=no, Submit opens the error dialog; Cancel returns to the page, and Exit
        // with Yes ends the run.
        pages.command(kPage, CAdditionalInfoPage::kSubmit);
        pages.command(kErrorDialog, CErrorConnectDlg::kCancel);
        pages.command(kPage, CAdditionalInfoPage::kExit);
        pages.command(dialog::kExitConfirm, kExitYes);
        run.InitInstance({"-connect=no"});
        const std::string query = loggedQuery();
        EXPECT_NE(query.find(c.surveyPart), std::string::npos) << query;
        // Every question of 1-26 is present exactly once.
        for (int n = 1; n <= 26; ++n) {
            const std::string pair = "&q" + std::to_string(n) + "=";
            // The first pair may open the query without a leading &, so it is also matched without
            // one.
            const bool first = query.starts_with(pair.substr(1));
            EXPECT_TRUE(first || query.find(pair) != std::string::npos) << n;
        }
        // Every queued event was used, so no step of the script was skipped.
        EXPECT_TRUE(pages.events.empty());
    }
}

TEST_F(AdditionalPageTest, FirstRunShowsTheBusinessQuestionsWithOtherLast) {
    reachPage();
    exitFromPage();
    app.InitInstance({});
    auto &page = windows.lastControls[kPage];
    // On a first run no use-type radio is checked, yet the label and the list of 25 industries
    // come from the Business set, sorted except for Other at the end.
    for (int radio : {kHome, kBusiness, kHomeBusiness}) EXPECT_FALSE(page[radio].checked) << radio;
    EXPECT_EQ(page[kLabel1].text, englishStrings().text(599));
    const std::vector<std::string> industries = itemTexts(kQuestion2);
    ASSERT_EQ(industries.size(), 25u);
    EXPECT_EQ(industries.front(), "Agriculture");
    EXPECT_EQ(industries.back(), "Other");
    EXPECT_TRUE(std::is_sorted(industries.begin(), industries.end() - 1));
    EXPECT_EQ(page[1021].text, "Norvik on the Web");
    expectScriptUsed();
}

TEST_F(AdditionalPageTest, SwitchingSetsKeepsEachSetsAnswers) {
    reachPage();
    windows.select(kPage, kQuestion1, "Price");
    windows.command(kPage, kHome);
    windows.select(kPage, kQuestion1, "Brand name");
    windows.command(kPage, kBusiness);
    // Back collects into the record, and Next on the system page reopens the page, which starts on
    // Business, the set chosen last; Home then brings back that set's answer.
    windows.command(kPage, CAdditionalInfoPage::kBack);  // collects into the record
    windows.command(dialog::kSystemInfo, 2104);
    windows.command(kPage, kHome);
    exitFromPage();
    app.InitInstance({});
    // Back on the page, the Business set came up with its answer, and Home
    // brought back the Home answer.
    EXPECT_EQ(app.record().survey.get("q18"), "BUSI");
    EXPECT_EQ(app.record().survey.get("q12"), "Price");
    EXPECT_EQ(app.record().survey.get("q19"), "Brand name");
    EXPECT_EQ(app.record().surveyCodes.get("7512"), "7");
    EXPECT_EQ(app.record().surveyCodes.get("7519"), "");
    EXPECT_EQ(windows.lastControls[kPage][kQuestion1].text, "Brand name");
    EXPECT_EQ(windows.lastControls[kPage][kLabel1].text, englishStrings().text(1206));
    expectScriptUsed();
}

TEST_F(AdditionalPageTest, StoredUseTypeAndAnswersAreChosenOnOpening) {
    RegistryStore store(registry);
    // The stored use type is lowercase and still checks Home/Business, and the stored answer is
    // selected in its box.
    ASSERT_TRUE(store.writeString("Norvik", "q18", "hobu"));
    ASSERT_TRUE(store.writeString("Norvik", "q20", "Catalog"));
    reachPage();
    exitFromPage();
    app.InitInstance({});
    auto &page = windows.lastControls[kPage];
    EXPECT_TRUE(page[kHomeBusiness].checked);
    EXPECT_EQ(page[kQuestion2].text, "Catalog");
    EXPECT_EQ(itemTexts(kQuestion1).size(), 10u);  // the Home set
}

TEST_F(AdditionalPageTest, SubmitRecordsAndSavesTheSurveyAndSends) {
    AcceptingSender sender;
    // Replacing the sender hook lets Submit succeed and the page end to the thank-you dialog.
    app.hooks().sender = &sender;
    reachPage();
    windows.command(kPage, kBusiness);
    windows.select(kPage, kQuestion2, "Banking");
    windows.click(kPage, 1005);  // two bookmark boxes; the first in order (1021) fails
    windows.click(kPage, 1021);
    windows.command(kPage, CAdditionalInfoPage::kSubmit);
    windows.command(dialog::kThankYou, CThankYouDlg::kExit);
    // The one message box, the bookmark failure, is answered Ok.
    windows.answers = {Answer::Ok};  // the bookmarks could not be added
    app.InitInstance({"-regressionTest=yes"});
    ASSERT_EQ(sender.sent.size(), 1u);
    // Only Banking is answered, so each other question shows %20.
    EXPECT_NE(sender.sent[0].find("&q18=BUSI&q19=%20&q12=%20&q20=%20&q8=BANK&"), std::string::npos);
    EXPECT_NE(sender.sent[0].find("q13=00629B380864C61"), std::string::npos);
    EXPECT_EQ(app.record().surveyCodes.get("7518"), "2");
    EXPECT_EQ(app.record().surveyCodes.get("7508"), "2");
    EXPECT_EQ(app.record().surveyCodes.get("7509"), "");
    RegistryStore store(registry);
    EXPECT_EQ(store.readString("Norvik", "q18"), "BUSI");
    EXPECT_EQ(store.readString("Norvik", "q8"), "Banking");
    // An unanswered question is saved as a single blank.
    EXPECT_EQ(store.readString("Norvik", "q12"), " ");
    EXPECT_EQ(store.readString("General", "q13"), "00629B380864C61");
    // Only the first checked bookmark in order was tried: its failure stopped the other, and
    // string 123 was reported once.
    EXPECT_EQ(app.unbuiltServices().calls,
              (std::vector<std::string>{"bookmark Norvik on the Web http://www.norvik.example/"}));
    EXPECT_EQ(traced("message"), (Trace{"message Ok: Norvik Product Registration: " + englishStrings().text(123)}));
    // The page ended to the thank-you dialog, and that dialog ended with 0.
    EXPECT_EQ(traced("end 1126"), (Trace{"end 1126 -> 1127"}));
    EXPECT_EQ(traced("end 1127"), (Trace{"end 1127 -> 0"}));
}

// What the connection-error dialog's choices lead to, with -connect=no.
struct ChoiceCase {
    const char *name;
    std::vector<std::string> options;
    std::vector<int> choices;  // radio chosen before OK, or Cancel, per opening of the dialog
    int printResult;           // kUnbuilt: the unbuilt printer, which records the call
    Trace opened;              // dialogs opened after the page
    std::vector<std::string> calls;
    bool pageStays;            // the customer is back on the page
};

TEST_F(AdditionalPageTest, ConnectionErrorChoices) {
    using D = CErrorConnectDlg;
    using P = RegistrationPrinter;
    constexpr int kUnbuilt = 1;
    const ChoiceCase cases[] = {
        {"cancel stays on the page", {}, {D::kCancel}, kUnbuilt, {"open 1129"}, {}, true},
        {"reminder ends the program", {}, {D::kRemind}, kUnbuilt, {"open 1129"}, {"reminder 14 0 0"}, false},
        {"reminder with thank-you and manual connection",
         {"-thankyou=yes", "-javaconnect=YES"},
         {D::kRemind},
         kUnbuilt,
         {"open 1129", "open 1127", "open 1267"},
         {"reminder 14 0 0"},
         false},
        {"submit again", {}, {D::kSubmitNow, D::kCancel}, kUnbuilt, {"open 1129", "open 1129"}, {}, true},
        {"no printer: the dialog again", {}, {D::kPrint, D::kCancel}, kUnbuilt, {"open 1129", "open 1129"}, {"print"},
         true},
        {"printed: the program ends", {}, {D::kPrint}, P::kPrinted, {"open 1129"}, {}, false},
        {"print failed: the dialog again", {}, {D::kPrint, D::kCancel}, P::kFailed, {"open 1129", "open 1129"}, {},
         true},
    };
    for (const ChoiceCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindowSystem pages;
        CRegApp run{PlatformServices{log, registry, locale, pages, scratch.path() + "/bin/wzdreg"}};
        FixedPrinter printer(c.printResult);
        if (c.printResult != kUnbuilt) run.hooks().printer = &printer;
        pages.timer(dialog::kSplash, CSplashDlg::kTimer);
        pages.command(dialog::kContact, 1026);
        pages.command(dialog::kSystemInfo, 2104);
        pages.command(kPage, CAdditionalInfoPage::kSubmit);
        for (int choice : c.choices) {
            // A choice other than Cancel is its radio's command followed by OK; Cancel is a single
            // command.
            if (choice != D::kCancel) pages.command(kErrorDialog, choice);
            pages.command(kErrorDialog, choice == D::kCancel ? D::kCancel : D::kOk);
        }
        // The thank-you and connection-type dialogs open only after a reminder with their options,
        // and each needs an event to close it.
        if (c.opened.size() > 1 && c.opened[1] == "open 1127") pages.command(dialog::kThankYou, CThankYouDlg::kExit);
        if (c.opened.size() > 2) pages.command(dialog::kConnectionType, CConnectionTypeDlg::kOk);
        // When the page stays, the run is ended by Exit and Yes.
        if (c.pageStays) {
            pages.command(kPage, CAdditionalInfoPage::kExit);
            pages.command(dialog::kExitConfirm, kExitYes);
        }
        std::vector<std::string> arguments = c.options;
        arguments.push_back("-connect=no");
        run.InitInstance(arguments);
        Trace after;
        bool seenPage = false;
        // Collects the dialogs opened after the page first opened, leaving out 1128.
        for (const std::string &line : pages.trace) {
            if (line == "open 1126") seenPage = true;
            else if (seenPage && line.starts_with("open ") && line != "open 1128") after.push_back(line);
        }
        EXPECT_EQ(after, c.opened);
        std::vector<std::string> calls = c.calls;
        // Exiting from the page also schedules a reminder.
        if (c.pageStays) calls.push_back("reminder 14 0 0");  // the exit confirmation's box is ticked
        EXPECT_EQ(run.unbuiltServices().calls, calls);
        // After a failed print the dialog shows string 126 instead of the no-connect text.
        const bool printFailed = c.choices.front() == D::kPrint && c.printResult != P::kPrinted;
        EXPECT_EQ(pages.lastControls[kErrorDialog][D::kText].text,
                  printFailed ? englishStrings().text(126) : "No connect parameter was specified. ");
        EXPECT_TRUE(pages.events.empty());
        // Whatever the choice, the page ended with 0 exactly once, either by closeProgram or by
        // the confirmed exit.
        EXPECT_EQ(std::count(pages.trace.begin(), pages.trace.end(), "end 1126 -> 0"), 1);
    }
}

TEST_F(AdditionalPageTest, ErrorDialogOffersWhatTheRunAndCountryAllow) {
    // Overrides part of the contact: a French address with no state.
    storeContact({{"country", "FR"}, {"zip", "75008"}, {"stateProv", ""}});
    reachPage();
    windows.command(kPage, CAdditionalInfoPage::kSubmit);
    windows.command(kErrorDialog, CErrorConnectDlg::kCancel);
    exitFromPage();
    // In this run the reminder choice is hidden, Submit now comes checked, and the print choice's
    // text is checked too.
    app.InitInstance({"-registerLater=no"});
    auto &shown = windows.lastControls[kErrorDialog];
    EXPECT_FALSE(shown[CErrorConnectDlg::kRemind].visible);
    EXPECT_TRUE(shown[CErrorConnectDlg::kSubmitNow].checked);
    EXPECT_EQ(shown[CErrorConnectDlg::kPrint].text, "Print and register by mail or fax");
    // Without -connect=no the unbuilt sender was asked and said why it failed.
    ASSERT_EQ(app.unbuiltServices().calls.size(), 1u);
    EXPECT_TRUE(app.unbuiltServices().calls[0].starts_with("send firstName="));
    EXPECT_EQ(shown[CErrorConnectDlg::kText].text, "Sending registrations is not available in this version.  ");
}

}  // namespace
}  // namespace wzd
