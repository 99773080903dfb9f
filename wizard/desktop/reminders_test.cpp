/*
 * Tests reminder scheduling through the autostart registry, the parsing of the launcher's
 * arguments, and the built wzdstart launcher. ScheduleReminder writes an autostart .desktop entry
 * whose Exec line runs the launcher with a local time and then the program's command.
 * AutostartRegistry shows each such entry as a Run value, so the tests check both views. Each test
 * that builds or reads a local time holds a UtcZone, so the expected words do not depend on the
 * machine's zone.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "desktop/autostart_registry.h"
#include "desktop/bounded_file.h"
#include "desktop/launch_time.h"
#include "logic/reminders.h"
#include "platform/posix/file_registry.h"
#include "testing/scratch.h"

extern char **environ;

namespace wzd {
namespace {

constexpr char kProgram[] = "/opt/sefira/bin/wzdreg";
constexpr std::time_t kNow = 1797368700;  // 2026-12-15 21:05:00 UTC

// Local time is UTC while it lives.
class UtcZone {
public:
    // Keeps any earlier TZ so the destructor can put it back; tzset makes the C library read the
    // new zone.
    UtcZone() {
        if (const char *old = ::getenv("TZ")) old_ = old;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~UtcZone() {
        // With no earlier TZ the variable is removed rather than set, so the environment ends as
        // it began.
        old_ ? ::setenv("TZ", old_->c_str(), 1) : ::unsetenv("TZ");
        ::tzset();
    }
    UtcZone(const UtcZone &) = delete;
    UtcZone &operator=(const UtcZone &) = delete;

private:
    std::optional<std::string> old_;
};

class ReminderTest : public ::testing::Test {
protected:
    // The request says Yes to registering later and names kProgram with these arguments and the
    // launcher; kNow stands in for the present, so schedules do not follow the clock.
    ReminderRequest request(std::vector<std::string> arguments = {"-lang=enu"}) const {
        return {"Yes", kProgram, std::move(arguments), "/usr/bin/wzdstart", kNow};
    }
    std::string entry(const std::string &name) const {
        // Reads at most 64 KiB; a missing file reads as "<missing>", so a failed comparison shows
        // why.
        return readBoundedFile(scratch.file("autostart/" + name + ".desktop"), 1 << 16).value_or("<missing>");
    }

    // Members are built in declaration order: the zone first, then the scratch directory whose
    // paths the store and the autostart registry use.
    UtcZone utc;
    wzd::testing::Scratch scratch;
    FileRegistry store{scratch.file("store")};
    AutostartRegistry registry{store, scratch.file("autostart")};
};

TEST_F(ReminderTest, AReminderIsAnAutostartEntryThatStartsTheLauncherAtTheTime) {
    // Worked example: 14 days, 0 hours and 0 minutes ahead moves only the day word, from 15 to 29,
    // while 21 05 is kNow's hour and minute in UTC.
    ASSERT_EQ(ScheduleReminder(registry, request(), 14, 0, 0), 1);
    EXPECT_EQ(entry("optsefirabin0"),
              "[Desktop Entry]\nType=Application\nName=optsefirabin0\n"
              "Exec=/usr/bin/wzdstart 21 05 12 29 2026 \"/opt/sefira/bin/wzdreg\" -lang=enu\n"
              "X-Wzdreg-Run-Value=true\n");
    const std::optional<RegistryValue> value = registry.value(Hive::LocalMachine, kRunKey, "optsefirabin0");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text, "/usr/bin/wzdstart 21 05 12 29 2026 \"/opt/sefira/bin/wzdreg\" -lang=enu");
    // The store itself holds no Run values.
    EXPECT_TRUE(store.values(Hive::LocalMachine, kRunKey).empty());
}

TEST_F(ReminderTest, ASecondReminderTakesTheNextNameAndAnEmptyOneIsReused) {
    // Worked example: 0 days, 1 hour and 2 minutes after 21:05 gives 22 07 on the same day; the
    // second reminder takes the next number and, with no arguments, its Exec line ends at the
    // quoted program.
    ASSERT_EQ(ScheduleReminder(registry, request(), 0, 1, 2), 1);
    ASSERT_EQ(ScheduleReminder(registry, request({}), 0, 0, 0), 1);
    EXPECT_NE(entry("optsefirabin0").find("Exec=/usr/bin/wzdstart 22 07 12 15 2026 \"/opt/sefira/bin/wzdreg\" -lang=enu\n"),
              std::string::npos);
    EXPECT_NE(entry("optsefirabin1").find("Exec=/usr/bin/wzdstart 21 05 12 15 2026 \"/opt/sefira/bin/wzdreg\"\n"),
              std::string::npos);
    // Once the first value is emptied, the next name handed out is number 0 again.
    ASSERT_TRUE(registry.setString(Hive::LocalMachine, kRunKey, "optsefirabin0", ""));
    EXPECT_EQ(ReminderValueName(registry, kProgram), "optsefirabin0");
}

TEST_F(ReminderTest, ArgumentsWithBlanksOrQuotesAreQuotedAndBackslashesSurviveTheEntry) {
    // a\b has no blank and is still quoted; its backslash is doubled in the Run value and doubled
    // again in the .desktop file, whose string values escape backslashes.
    ASSERT_EQ(ScheduleReminder(registry, request({"-lang=enu", "My \"Docs\"", "a\\b"}), 0, 0, 0), 1);
    const std::optional<RegistryValue> value = registry.value(Hive::LocalMachine, kRunKey, "optsefirabin0");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text,
              "/usr/bin/wzdstart 21 05 12 15 2026 \"/opt/sefira/bin/wzdreg\" -lang=enu \"My \\\"Docs\\\"\" \"a\\\\b\"");
    EXPECT_NE(entry("optsefirabin0").find("\"a\\\\\\\\b\""), std::string::npos);
}

TEST_F(ReminderTest, NothingIsScheduledWhenItMayNotOrCannotBe) {
    ReminderRequest refused = request();
    // A registerLater of "NO" turns scheduling off, and the call returns 0 instead of 1.
    refused.registerLater = "NO";
    EXPECT_EQ(ScheduleReminder(registry, refused, 14, 0, 0), 0);
    ReminderRequest noLauncher = request();
    noLauncher.launcherPath.clear();
    EXPECT_EQ(ScheduleReminder(registry, noLauncher, 14, 0, 0), 0);
    // A single 2000-character argument is refused as well, and none of the three refusals leaves a
    // Run value behind.
    EXPECT_EQ(ScheduleReminder(registry, request({std::string(2000, 'x')}), 14, 0, 0), 0);
    EXPECT_TRUE(registry.values(Hive::LocalMachine, kRunKey).empty());
}

TEST_F(ReminderTest, ANewStartRemovesOnlyThisProgramsEntries) {
    ASSERT_EQ(ScheduleReminder(registry, request(), 14, 0, 0), 1);
    // Both another program's value and a foreign entry that only mentions kProgram in its Exec
    // line must survive RemoveReminders.
    ASSERT_TRUE(registry.setString(Hive::LocalMachine, kRunKey, "other", "/usr/bin/other"));
    scratch.write("autostart/foreign.desktop", "[Desktop Entry]\nExec=/usr/bin/x \"/opt/sefira/bin/wzdreg\"\n");
    RemoveReminders(registry, kProgram);
    EXPECT_FALSE(std::filesystem::exists(scratch.file("autostart/optsefirabin0.desktop")));
    EXPECT_TRUE(std::filesystem::exists(scratch.file("autostart/other.desktop")));
    EXPECT_TRUE(std::filesystem::exists(scratch.file("autostart/foreign.desktop")));
    ASSERT_EQ(registry.values(Hive::LocalMachine, kRunKey).size(), 1u);
}

TEST_F(ReminderTest, RunValuesThatCannotBeEntriesAreRefused) {
    // Names that climb out of the directory or start with a dot, text with a newline, and numbers
    // cannot become entries, so each write fails.
    ASSERT_TRUE(registry.createKey(Hive::LocalMachine, kRunKey, ""));
    EXPECT_FALSE(registry.setString(Hive::LocalMachine, kRunKey, "../escape", "x"));
    EXPECT_FALSE(registry.setString(Hive::LocalMachine, kRunKey, ".hidden", "x"));
    EXPECT_FALSE(registry.setString(Hive::LocalMachine, kRunKey, "name", "two\nlines"));
    EXPECT_FALSE(registry.setNumber(Hive::LocalMachine, kRunKey, "name", 1));
    EXPECT_FALSE(registry.value(Hive::LocalMachine, kRunKey, "../store/registry"));
    EXPECT_TRUE(registry.values(Hive::LocalMachine, kRunKey).empty());
}

struct LaunchCase {
    const char *name;
    std::vector<std::string> arguments;
    bool valid;
};

class LaunchArguments : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchArguments, AreATimeAndACommand) {
    const UtcZone utc;
    // Each valid case is 21:05 on the day 14 days after kNow in UTC, and everything from the sixth
    // word on is the command.
    const std::optional<Launch> launch = parseLaunch(GetParam().arguments);
    ASSERT_EQ(launch.has_value(), GetParam().valid);
    if (launch) {
        EXPECT_EQ(launch->when, kNow + 14 * 24 * 3600);
        EXPECT_EQ(launch->command, std::vector<std::string>(GetParam().arguments.begin() + 5, GetParam().arguments.end()));
    }
}

// The invalid cases are a missing program, hour 24, day 30 of month 2, and a minute with trailing
// letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchArguments,
    ::testing::Values(LaunchCase{"with_arguments", {"21", "05", "12", "29", "2026", kProgram, "-lang=enu"}, true},
                      LaunchCase{"program_only", {"21", "05", "12", "29", "2026", kProgram}, true},
                      LaunchCase{"no_program", {"21", "05", "12", "29", "2026"}, false},
                      LaunchCase{"bad_hour", {"24", "05", "12", "29", "2026", kProgram}, false},
                      LaunchCase{"no_such_day", {"21", "05", "2", "30", "2026", kProgram}, false},
                      LaunchCase{"not_a_number", {"21", "5x", "12", "29", "2026", kProgram}, false}),
    [](const ::testing::TestParamInfo<LaunchCase> &param) { return std::string(param.param.name); });

TEST(Launcher, StartsTheProgramWithItsArgumentsOnceTheTimeHasCome) {
    wzd::testing::Scratch scratch;
    const std::string marker = scratch.file("started");
    // The time has long passed, so the launcher execs at once. With sh -c, the word after the
    // script becomes $0 and the next one $1, so the marker receives "with blank" only if the
    // argument arrived unsplit.
    std::vector<std::string> words = {WZDSTART_PATH, "00", "00", "1", "01", "2000", "/bin/sh", "-c",
                                      "printf '%s' \"$1\" > \"$0\"", marker, "with blank"};
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit status is the shell's, because the launcher replaced itself; a failed exec would
    // give 127.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readBoundedFile(marker, 100), "with blank");
}

}  // namespace
}  // namespace wzd
