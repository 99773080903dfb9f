// The start sequence and the page order, driven through the fake window
// system.
#include <sstream>

#include <gtest/gtest.h>

#include "logic/pages.h"
#include "logic/reg_app.h"
#include "logic/reminders.h"
#include "platform/memory_image.h"
#include "platform/posix/file_registry.h"
#include "testing/wizard_fixture.h"

namespace wzd {
namespace {

using Trace = std::vector<std::string>;

class StartupTest : public testing::WizardFixture {
protected:
    void SetUp() override { std::filesystem::create_directories(scratch.path() + "/bin"); }

    // Script: the splash times out, the contact page's Exit is confirmed.
    void splashThenExit() {
        windows.timer(dialog::kSplash, CSplashDlg::kTimer);
        windows.command(dialog::kContact, 1048);
        windows.command(dialog::kExitConfirm, kExitYes);
    }
    // A record that passes every check of the contact page.
    void storeCompleteContact() {
        RegistryStore store(registry);
        for (const auto &[name, value] : {std::pair{"prefix", "Mr."}, {"firstName", "Ann"}, {"lastName", "Lee"},
                                          {"addr1", "1 Main St"}, {"city", "Springfield"}, {"stateProv", "IL"},
                                          {"zip", "62701"}, {"country", "US"}, {"email", "ann@example.com"}})
            ASSERT_TRUE(store.writeString(kGeneralSection, name, value));
    }
};

TEST_F(StartupTest, CleanRegistryRetryRemovesRemindersAndShowsNoWindow) {
    const std::string program = scratch.path() + "/bin/wzdreg";
    ASSERT_TRUE(registry.createKey(Hive::LocalMachine, kRunKey, ""));
    registry.setString(Hive::LocalMachine, kRunKey, "wzdreg0", "/usr/bin/wzdStart 10 00 5 01 2030 \"" + program + "\"");
    registry.setString(Hive::LocalMachine, kRunKey, "other", "/usr/bin/other");
    registry.setString(Hive::LocalMachine, kRunKey, "wzdreg1", "x \"" + program + "\" -lang=enu");

    EXPECT_FALSE(app.InitInstance({"-cleanRegistry=RETRY"}));

    EXPECT_TRUE(windows.trace.empty());
    EXPECT_TRUE(locale.calls.empty());
    const auto left = registry.values(Hive::LocalMachine, kRunKey);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "other");
}

TEST_F(StartupTest, LangOptionChoosesTheProfileAndTriesTheCLocale) {
    splashThenExit();
    EXPECT_FALSE(app.InitInstance({"-lang=FRENCH"}));
    EXPECT_EQ(locale.calls, (std::vector<std::string>{"named french"}));
    EXPECT_EQ(app.languageProfile().kind(), CLanguageProfile::Kind::French);
    EXPECT_EQ(app.languageProfile().id(), 18);  // no French resources installed
    EXPECT_EQ(app.languageProfile().languageTag(app.LocaleCountry().index()), "fr_CA");
    EXPECT_EQ(app.LocaleCountry().index(), country::kUnitedStates);  // the C locale stayed "C"
    EXPECT_NE(logText.str().find("PRNorFRA.res"), std::string::npos);
    EXPECT_EQ(windows.trace, (Trace{
                                 "open 1124",
                                 "title 1124: Norvik Product Registration",
                                 "timer 1124 1 start 6000",
                                 "timer 1124 1 stop",
                                 "end 1124 -> 1125",
                                 "open 1125",
                                 "title 1125: Norvik Product Registration",
                                 "open 1128",
                                 "title 1128: Norvik Product Registration",
                                 "end 1128 -> 1158",
                                 "end 1125 -> 0",
                             }));
    expectScriptUsed();
}

TEST_F(StartupTest, UserLocaleChoosesLanguageAndCountry) {
    locale.userDefault = "German_Austria.1252";
    splashThenExit();
    app.InitInstance({});
    EXPECT_EQ(locale.calls, (std::vector<std::string>{"user default"}));
    EXPECT_NE(logText.str().find("Locale: German_Austria.1252\n"), std::string::npos);
    EXPECT_EQ(app.languageProfile().kind(), CLanguageProfile::Kind::Plain);
    EXPECT_EQ(app.languageProfile().languageTag(0), "DEU");
    EXPECT_EQ(app.LocaleCountry().index(), 7);
}

TEST_F(StartupTest, ClosedSplashAnsweredNoRestartsTheFullDelay) {
    windows.close(dialog::kSplash);
    windows.command(dialog::kExitConfirm, kExitNo);
    windows.timer(dialog::kSplash, CSplashDlg::kTimer);  // fails unless the timer runs again
    windows.command(dialog::kContact, 1048);
    windows.command(dialog::kExitConfirm, kExitYes);
    app.InitInstance({"-splashdelay=3"});
    const Trace splash(windows.trace.begin(), windows.trace.begin() + 10);
    EXPECT_EQ(splash, (Trace{
                          "open 1124",
                          "title 1124: Norvik Product Registration",
                          "timer 1124 1 start 3000",
                          "timer 1124 1 stop",
                          "open 1128",
                          "title 1128: Norvik Product Registration",
                          "end 1128 -> 1159",
                          "timer 1124 1 start 3000",
                          "timer 1124 1 stop",
                          "end 1124 -> 1125",
                      }));
    expectScriptUsed();
}

TEST_F(StartupTest, ClosedSplashAnsweredYesEndsTheProgram) {
    windows.close(dialog::kSplash);
    windows.command(dialog::kExitConfirm, kExitYes);
    app.InitInstance({"-splashdelay=abc"});  // not a number: no delay
    EXPECT_EQ(windows.trace[2], "timer 1124 1 start 0");
    EXPECT_EQ(windows.trace.back(), "end 1124 -> 0");
    expectScriptUsed();
}

TEST_F(StartupTest, AKeyOrClickSkipsTheSplash) {
    windows.input(dialog::kSplash);
    windows.command(dialog::kContact, 1048);
    windows.command(dialog::kExitConfirm, kExitYes);
    app.InitInstance({});
    EXPECT_EQ(windows.trace[4], "end 1124 -> 1125");
    expectScriptUsed();
}

TEST_F(StartupTest, PagesFollowTheirOrderAndCloseBoxesAsk) {
    storeCompleteContact();
    windows.timer(dialog::kSplash, CSplashDlg::kTimer);
    windows.command(dialog::kContact, 1026);      // Next
    windows.command(dialog::kSystemInfo, 2104);   // Next
    windows.command(dialog::kAdditional, 1006);   // Back
    windows.command(dialog::kSystemInfo, 2103);   // Back
    windows.command(dialog::kContact, 1007);      // Back: the splash again
    windows.timer(dialog::kSplash, CSplashDlg::kTimer);
    windows.close(dialog::kContact);              // close box asks
    windows.command(dialog::kExitConfirm, kExitNo);
    windows.command(dialog::kContact, 1026);
    windows.command(dialog::kSystemInfo, 2105);   // Exit
    windows.command(dialog::kExitConfirm, kExitYes);
    app.InitInstance({});
    Trace ends;
    for (const std::string &line : windows.trace)
        if (line.starts_with("end ")) ends.push_back(line);
    EXPECT_EQ(ends, (Trace{"end 1124 -> 1125", "end 1125 -> 2100", "end 2100 -> 1126", "end 1126 -> 2100",
                           "end 2100 -> 1125", "end 1125 -> 1124", "end 1124 -> 1125", "end 1128 -> 1159",
                           "end 1125 -> 2100", "end 1128 -> 1158", "end 2100 -> 0"}));
    expectScriptUsed();
}

TEST_F(StartupTest, MissingSystemInformationPageIsSteppedOver) {
    storeCompleteContact();
    windows.missingTemplates = {dialog::kSystemInfo};
    windows.timer(dialog::kSplash, CSplashDlg::kTimer);
    windows.command(dialog::kContact, 1026);
    windows.command(dialog::kAdditional, 1006);
    windows.command(dialog::kContact, 1048);
    windows.command(dialog::kExitConfirm, kExitYes);
    app.InitInstance({});
    Trace opened;
    for (const std::string &line : windows.trace)
        if (line.starts_with("open ") || line.starts_with("not created ")) opened.push_back(line);
    EXPECT_EQ(opened, (Trace{"open 1124", "open 1125", "not created 2100", "open 1126", "not created 2100",
                             "open 1125", "open 1128"}));
    expectScriptUsed();
}

TEST_F(StartupTest, ExitConfirmationRemembersTheReminderBoxOrHidesIt) {
    windows.timer(dialog::kSplash, CSplashDlg::kTimer);
    windows.command(dialog::kContact, 1048);
    windows.events.push_back({FakeEvent::Kind::Command, dialog::kExitConfirm, kExitNo, {}});
    windows.command(dialog::kContact, 1048);
    windows.command(dialog::kExitConfirm, kExitYes);
    app.InitInstance({});
    // Nothing unticked the box: No keeps it ticked, Yes schedules a reminder.
    EXPECT_TRUE(app.record().remindOnExit);
    EXPECT_EQ(app.unbuiltServices().calls, (std::vector<std::string>{"reminder 14 0 0"}));
    EXPECT_TRUE(windows.lastControls[dialog::kExitConfirm][CExitConfirmDlg::kRemindBox].visible);

    FakeWindowSystem hidden;
    CRegApp noReminders{PlatformServices{log, registry, locale, hidden, scratch.path() + "/bin/wzdreg"}};
    hidden.timer(dialog::kSplash, CSplashDlg::kTimer);
    hidden.command(dialog::kContact, 1048);
    hidden.command(dialog::kExitConfirm, kExitYes);
    noReminders.InitInstance({"-registerLater=NO"});
    EXPECT_FALSE(hidden.lastControls[dialog::kExitConfirm][CExitConfirmDlg::kRemindBox].visible);
    EXPECT_TRUE(noReminders.unbuiltServices().calls.empty());
}

TEST_F(StartupTest, SplashLoadsTheRecordAndTheProductsOnce) {
    RegistryStore store(registry);
    ASSERT_TRUE(store.writeString(kGeneralSection, "lastName", "Li"));
    ASSERT_TRUE(store.writeString("Norvik", "q11", "2"));
    std::ofstream(scratch.path() + "/bin/prnorvikreg.dat") << "productName: Lex\nlang enu: A B\n";
    windows.timer(dialog::kSplash, CSplashDlg::kTimer);
    windows.command(dialog::kContact, 1007);
    windows.timer(dialog::kSplash, CSplashDlg::kTimer);
    windows.command(dialog::kContact, 1048);
    windows.command(dialog::kExitConfirm, kExitYes);
    app.InitInstance({});
    EXPECT_EQ(app.record().personal.get("lastName"), "Li");
    EXPECT_EQ(app.record().personal.get("q11"), "2");
    EXPECT_EQ(app.products().products.entries(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"prodName", "Lex"}, {"numOfProds", "2"}, {"prod1", "A"}, {"prod2", "B"}}));
}

TEST_F(StartupTest, SystemInformationPageWithoutLibraryShowsOnlyTheSystem) {
    storeCompleteContact();
    FakeWindowSystem pages;
    CRegApp withOs{PlatformServices{log, registry, locale, pages, scratch.path() + "/bin/wzdreg", "Linux",
                                    "V6.1 (Build 0)"}};
    pages.timer(dialog::kSplash, CSplashDlg::kTimer);
    pages.command(dialog::kContact, 1026);
    pages.command(dialog::kSystemInfo, CSystemInfoPage::kSendNo);
    pages.command(dialog::kSystemInfo, CSystemInfoPage::kNext);
    pages.command(dialog::kAdditional, 1141);
    pages.command(dialog::kExitConfirm, kExitYes);
    withOs.InitInstance({});
    auto &shown = pages.lastControls[dialog::kSystemInfo];
    for (int caption : {CSystemInfoPage::kManufacturerCaption, CSystemInfoPage::kModelCaption,
                        CSystemInfoPage::kSerialCaption})
        EXPECT_FALSE(shown[caption].enabled) << caption;
    EXPECT_EQ(shown[CSystemInfoPage::kOperatingSystem].text, "Linux V6.1 (Build 0)");
    EXPECT_TRUE(shown[CSystemInfoPage::kSendYes].checked);  // sending starts on
    EXPECT_FALSE(withOs.products().sendSystemInfo);
    EXPECT_EQ(withOs.products().products.get("q2"), "");
    EXPECT_EQ(withOs.products().serialize().find("q15"), std::string::npos);
    EXPECT_NE(logText.str().find("BiosProcessing: Failure-Accessing Bios is not possible"), std::string::npos);
}

TEST_F(StartupTest, SystemInformationPageShowsWhatTheFirmwareTold) {
    storeCompleteContact();
    std::vector<unsigned char> bios(0x10000, 0);
    const unsigned char block[] = {0xAA, 0x55, 'V', 'P', 'D'};
    std::copy(std::begin(block), std::end(block), bios.begin() + 0x100);
    std::copy_n("SN00042", 7, bios.begin() + 0x100 + 22);
    std::copy_n("8641MT1", 7, bios.begin() + 0x100 + 40);
    MemoryImage memory(0xF0000, bios);
    std::ostringstream dump;
    FakeWindowSystem pages;
    CRegApp withFirmware{PlatformServices{log, registry, locale, pages, scratch.path() + "/bin/wzdreg", "Linux",
                                          "V6.1 (Build 0)", &memory, &dump}};
    pages.timer(dialog::kSplash, CSplashDlg::kTimer);
    pages.command(dialog::kContact, 1026);
    pages.command(dialog::kSystemInfo, CSystemInfoPage::kBack);  // detection runs once per run
    pages.command(dialog::kContact, 1026);
    pages.command(dialog::kSystemInfo, CSystemInfoPage::kNext);
    pages.command(dialog::kAdditional, 1141);
    pages.command(dialog::kExitConfirm, kExitYes);
    withFirmware.InitInstance({});
    auto &shown = pages.lastControls[dialog::kSystemInfo];
    EXPECT_EQ(shown[CSystemInfoPage::kManufacturer].text, "Norvik");
    EXPECT_EQ(shown[CSystemInfoPage::kModel].text, "8641MT1");
    EXPECT_EQ(shown[CSystemInfoPage::kSerial].text, "SN00042");
    EXPECT_EQ(withFirmware.products().products.get("q2"), "Linux");
    EXPECT_EQ(withFirmware.products().products.get("q3"), "V6.1 (Build 0)");
    EXPECT_NE(withFirmware.products().serialize().find("&q15=Norvik&q16=8641MT1&q17=SN00042"), std::string::npos);
    const std::string lines = logText.str();
    EXPECT_EQ(lines.find("Searching memory for VPD Data"), lines.rfind("Searching memory for VPD Data"));
}

}  // namespace
}  // namespace wzd

