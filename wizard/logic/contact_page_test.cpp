// The contact page's checks, driven through the fake window system: the
// page opens filled from a stored record, Next is pressed, and the messages,
// the focused control and whether the page moved on are compared.
#include "logic/contact_page.h"

#include <gtest/gtest.h>

#include "testing/wizard_fixture.h"

namespace wzd {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

const Fields kComplete = {
    {"prefix", "Mr."},        {"firstName", "Ann"}, {"lastName", "Lee"}, {"addr1", "1 Main St"},
    {"city", "Springfield"},  {"stateProv", "IL"},  {"zip", "62701"},    {"country", "US"},
    {"phone", "(555) 123-4567"}, {"email", "ann@example.com"},
};

struct NextCase {
    const char *name;
    Fields changes;               // over kComplete
    std::deque<Answer> answers;   // for the message boxes
    std::vector<int> messages;    // string ids of the messages shown, in order
    int focus;                    // control focused last (0: none)
    bool movesOn;
};

// Stores kComplete with `changes` applied as the customer's record.
void storeContact(Registry &registry, const Fields &changes) {
    RegistryStore store(registry);
    Fields fields = kComplete;
    for (const auto &change : changes) {
        auto it = std::find_if(fields.begin(), fields.end(), [&](auto &f) { return f.first == change.first; });
        if (it != fields.end())
            it->second = change.second;
        else
            fields.push_back(change);
    }
    for (const auto &[name, value] : fields) ASSERT_TRUE(store.writeString(kGeneralSection, name, value));
}

class ContactPageTest : public testing::WizardFixture {
protected:
    void store(const Fields &changes) { storeContact(registry, changes); }
    // The splash times out and the contact page opens.
    void openContact() { windows.timer(dialog::kSplash, CSplashDlg::kTimer); }
    void exitFrom(int page, int exitButton) {
        windows.command(page, exitButton);
        windows.command(dialog::kExitConfirm, kExitYes);
    }
    std::vector<std::string> messagesOf(const std::vector<int> &ids) const {
        std::vector<std::string> lines;
        for (int id : ids) {
            const bool yesNo = id == 115 || id == 124 || id == 136 || (id >= 601 && id <= 603);
            lines.push_back(std::string("message ") + (yesNo ? "YesNo" : "Ok") + ": Norvik Product Registration: " +
                            englishStrings().text(id == 2200 ? 134 : id));
        }
        return lines;
    }
};

TEST_F(ContactPageTest, NextChecksEveryFieldInOrder) {
    const NextCase cases[] = {
        {"complete", {}, {}, {}, 0, true},
        {"first name blank", {{"firstName", " "}}, {Answer::Ok}, {102}, contact::kFirstName, false},
        {"first name with digit", {{"firstName", "Ann2"}}, {Answer::Ok}, {133}, contact::kFirstName, false},
        {"last name blank", {{"lastName", ""}}, {Answer::Ok}, {103}, contact::kLastName, false},
        {"last name forbidden", {{"lastName", "Le|e"}}, {Answer::Ok}, {125}, contact::kLastName, false},
        {"no prefix", {{"prefix", ""}}, {Answer::Ok}, {605}, contact::kPrefix, false},
        {"initial may be empty, suffix too", {{"initial", ""}, {"suffix", ""}}, {}, {}, 0, true},
        {"street without letters", {{"addr1", "123"}}, {Answer::Ok}, {134}, contact::kStreet, false},
        {"street blank", {{"addr1", ""}}, {Answer::Ok}, {104}, contact::kStreet, false},
        {"P.O. box without letters", {{"addr2", "123"}}, {Answer::Ok}, {2200}, contact::kPostOfficeBox, false},
        {"P.O. box stands for the street", {{"addr2", "PO Box 123"}, {"addr1", ""}}, {}, {}, 0, true},
        {"city blank", {{"city", ""}}, {Answer::Ok}, {105}, contact::kCity, false},
        {"no state", {{"stateProv", ""}}, {Answer::Ok}, {106}, contact::kState, false},
        {"zip blank", {{"zip", ""}}, {Answer::Ok}, {107}, contact::kPostalCode, false},
        {"zip plus four", {{"zip", "62701-1234"}}, {}, {}, 0, true},
        {"six digits", {{"zip", "627011"}}, {}, {}, 0, true},
        {"hyphen too early", {{"zip", "6270-11234"}}, {Answer::Yes}, {136}, contact::kPostalCode, false},
        {"four digits kept", {{"zip", "6270"}}, {Answer::No}, {136}, 0, true},
        {"phone too short", {{"phone", "555-1234"}}, {Answer::Yes}, {601}, contact::kPhone, false},
        {"phone too short kept", {{"phone", "555-1234"}}, {Answer::No}, {601}, 0, true},
        {"phone may be empty", {{"phone", ""}}, {}, {}, 0, true},
        {"phone character", {{"phone", "555#123-4567"}}, {Answer::Ok}, {935}, contact::kPhone, false},
        {"extension character", {{"extension", "12a"}}, {Answer::Ok}, {935}, contact::kExtension, false},
        {"job title forbidden", {{"jobTitle", "a\\b"}}, {Answer::Ok}, {125}, contact::kJobTitle, false},
        {"company forbidden", {{"company", "a|b"}}, {Answer::Ok}, {125}, contact::kCompany, false},
        {"no e-mail, wants to enter", {{"email", ""}}, {Answer::Yes}, {115}, contact::kEmail, false},
        {"no e-mail kept", {{"email", ""}}, {Answer::No}, {115}, 0, true},
        {"e-mail without at sign kept", {{"email", "ann.example.com"}}, {Answer::No}, {124}, 0, true},
        {"e-mail with blank", {{"email", "ann @example.com"}}, {Answer::Yes}, {124}, contact::kEmail, false},
        {"two questions answered No", {{"phone", "555-1234"}, {"email", ""}}, {Answer::No, Answer::No}, {601, 115}, 0,
         true},
        {"Canada postal code", {{"country", "CA"}, {"stateProv", "ON"}, {"zip", "K1A 0B1"}, {"phone", "6135550100"}},
         {}, {}, 0, true},
        {"Canada postal code short", {{"country", "CA"}, {"stateProv", "ON"}, {"zip", "K1A0B"}, {"phone", "6135550100"}},
         {Answer::Yes}, {602}, contact::kPostalCode, false},
        {"France digits with blank", {{"country", "FR"}, {"stateProv", ""}, {"zip", "75 008"}, {"phone", "0140000000"}},
         {}, {}, 0, true},
        {"France letter", {{"country", "FR"}, {"stateProv", ""}, {"zip", "75A08"}, {"phone", "0140000000"}},
         {Answer::Yes}, {603}, contact::kPostalCode, false},
        {"Germany phone minimum 8", {{"country", "GE"}, {"stateProv", ""}, {"zip", "10115"}, {"phone", "3012345"}},
         {Answer::Yes}, {601}, contact::kPhone, false},
    };
    for (const NextCase &c : cases) {
        testing::Scratch own;
        FileRegistry caseRegistry(own.path());
        FakeWindowSystem caseWindows;
        testing::FakeLocale caseLocale;
        CRegApp caseApp{PlatformServices{log, caseRegistry, caseLocale, caseWindows, own.path() + "/wzdreg"}};
        storeContact(caseRegistry, c.changes);
        caseWindows.timer(dialog::kSplash, CSplashDlg::kTimer);
        caseWindows.command(dialog::kContact, contact::kNext);
        caseWindows.answers = c.answers;
        if (c.movesOn)
            caseWindows.command(dialog::kSystemInfo, 2105);
        else
            caseWindows.command(dialog::kContact, contact::kExit);
        caseWindows.command(dialog::kExitConfirm, kExitYes);
        caseApp.InitInstance({});

        std::vector<std::string> shown;
        for (const std::string &line : caseWindows.trace)
            if (line.starts_with("message ")) shown.push_back(line);
        EXPECT_EQ(shown, messagesOf(c.messages)) << c.name;
        EXPECT_EQ(caseWindows.focused, c.focus) << c.name;
        const auto ends = std::find(caseWindows.trace.begin(), caseWindows.trace.end(), "end 1125 -> 2100");
        EXPECT_EQ(ends != caseWindows.trace.end(), c.movesOn) << c.name;
        EXPECT_TRUE(caseWindows.events.empty() && caseWindows.answers.empty()) << c.name;
    }
}

TEST_F(ContactPageTest, PassingChecksWriteTheRecord) {
    store({{"addr2", "Suite 5"}});
    openContact();
    windows.command(dialog::kContact, contact::kNext);
    exitFrom(dialog::kSystemInfo, 2105);
    app.InitInstance({});
    const KeyValueTable &personal = app.record().personal;
    const Fields expected = {
        {"firstName", "Ann"}, {"lastName", "Lee"}, {"addr2", "Suite 5"}, {"addr1", "1 Main St"},
        {"city", "Springfield"}, {"zip", "62701"}, {"phone", "(555) 123-4567"}, {"email", "ann@example.com"},
        {"suffix", ""}, {"prefix", "Mr."}, {"country", "US"}, {"q6", ""}, {"q1", "en_US"}, {"stateProv", "IL"},
        {"q10", "9"}, {"q26", "0"}, {"q11", "2"}, {"q4", "5"},
    };
    for (const auto &[name, value] : expected) EXPECT_EQ(personal.get(name), value) << name;
    expectScriptUsed();
}

TEST_F(ContactPageTest, TypingChecksShowTheirMessageAndKeepTheFocus) {
    store({});
    openContact();
    windows.change(dialog::kContact, contact::kFirstName, "Ann2");
    windows.change(dialog::kContact, contact::kCity, "Spring|field");
    windows.change(dialog::kContact, contact::kPhone, "555#");
    windows.change(dialog::kContact, contact::kPhone, "555-1");  // too short is not a typing failure
    windows.answers = {Answer::Ok, Answer::Ok, Answer::Ok};
    exitFrom(dialog::kContact, contact::kExit);
    app.InitInstance({});
    EXPECT_EQ(traced("message "), messagesOf({133, 125, 935}));
    EXPECT_EQ(traced("focus "), (std::vector<std::string>{"focus 1125 1009", "focus 1125 1016", "focus 1125 1013"}));
    expectScriptUsed();
}

TEST_F(ContactPageTest, AnAcceptedPhoneIsCheckedAgainAfterEditing) {
    store({{"phone", "555-1234"}, {"email", ""}});
    openContact();
    windows.command(dialog::kContact, contact::kNext);  // 601 No, then 115 Yes: stays
    windows.change(dialog::kContact, contact::kPhone, "555-1235");
    windows.change(dialog::kContact, contact::kEmail, "ann@example.com");
    windows.command(dialog::kContact, contact::kNext);  // 601 again, Yes
    windows.answers = {Answer::No, Answer::Yes, Answer::Yes};
    exitFrom(dialog::kContact, contact::kExit);
    app.InitInstance({});
    EXPECT_EQ(traced("message "), messagesOf({601, 115, 601}));
    expectScriptUsed();
}

TEST_F(ContactPageTest, PrivacyButtonShowsTheStatement) {
    store({});
    openContact();
    windows.command(dialog::kContact, contact::kPrivacy);
    windows.command(dialog::kPrivacy, CPrivacyDlg::kOk);
    exitFrom(dialog::kContact, contact::kExit);
    app.InitInstance({});
    EXPECT_EQ(traced("end 1134"), (std::vector<std::string>{"end 1134 -> 1154"}));
    const std::string text = windows.lastControls[dialog::kPrivacy][CPrivacyDlg::kText].text;
    EXPECT_TRUE(text.starts_with("Norvik Privacy Statement\n")) << text;
    StringTable partial;
    partial.set(880, "Title");
    partial.set(938, "End");
    EXPECT_EQ(CPrivacyDlg::statement(partial), "Title\n\n\n\n\nEnd\n");
    expectScriptUsed();
}

TEST_F(ContactPageTest, StatesAndFrenchBoxFollowTheCountry) {
    store({});
    openContact();
    windows.select(dialog::kContact, contact::kCountry, "Canada");
    exitFrom(dialog::kContact, contact::kExit);
    app.InitInstance({});
    auto &controls = windows.lastControls[dialog::kContact];
    EXPECT_TRUE(controls[contact::kFrench].visible);
    EXPECT_TRUE(controls[contact::kState].visible);
    ASSERT_EQ(controls[contact::kState].items.size(), 12u);
    EXPECT_EQ(controls[contact::kState].items.front().text, "Alberta");
    EXPECT_EQ(controls[contact::kCountry].items.front().text, "Albania");
    EXPECT_EQ(controls[contact::kPrefix].items.size(), 5u);
    EXPECT_EQ(controls[contact::kSuffix].items.front().text, " ");  // the blank choice stays
    EXPECT_TRUE(controls[contact::kConsent].checked);
    EXPECT_TRUE(controls[contact::kHeading].bold);  // English headings are bold

    FakeWindowSystem france;
    CRegApp other{PlatformServices{log, registry, locale, france, scratch.path() + "/wzdreg"}};
    france.timer(dialog::kSplash, CSplashDlg::kTimer);
    france.select(dialog::kContact, contact::kCountry, "France");
    france.command(dialog::kContact, contact::kExit);
    france.command(dialog::kExitConfirm, kExitYes);
    other.InitInstance({});
    auto &french = france.lastControls[dialog::kContact];
    EXPECT_FALSE(french[contact::kFrench].visible);
    EXPECT_FALSE(french[contact::kFrench].checked);
    EXPECT_FALSE(french[contact::kState].visible);
    EXPECT_FALSE(french[contact::kState + contact::kLabelOffset].visible);
}

}  // namespace
}  // namespace wzd
