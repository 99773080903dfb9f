// Test helper: a CRegApp over a settings store in a temporary directory, a
// locale whose user default is given, and the fake window system.
#ifndef WZD_TESTING_WIZARD_FIXTURE_H
#define WZD_TESTING_WIZARD_FIXTURE_H

#include <sstream>

#include <gtest/gtest.h>

#include "logic/reg_app.h"
#include "platform/posix/file_registry.h"
#include "testing/scratch.h"
#include "view/fake_window_system.h"

namespace wzd::testing {

class FakeLocale final : public LocaleService {
public:
    std::string userDefault = "English_United States.1252";
    std::vector<std::string> calls;

    std::string useUserDefault() override {
        calls.push_back("user default");
        current_ = userDefault;
        return current_;
    }
    bool useNamed(const std::string &name) override {
        calls.push_back("named " + name);
        return false;  // like the C library, which knows no such names
    }
    std::string currentName() const override { return current_; }

private:
    std::string current_ = "C";
};

class WizardFixture : public ::testing::Test {
protected:
    Scratch scratch;
    FileRegistry registry{scratch.path() + "/config"};
    FakeLocale locale;
    FakeWindowSystem windows;
    std::ostringstream logText;
    Log log{logText};
    CRegApp app{PlatformServices{log, registry, locale, windows, scratch.path() + "/bin/wzdreg"}};

    void expectScriptUsed() {
        EXPECT_TRUE(windows.events.empty());
        EXPECT_TRUE(windows.answers.empty());
    }
    // The trace lines that start with `prefix`.
    std::vector<std::string> traced(const std::string &prefix) const {
        std::vector<std::string> lines;
        for (const std::string &line : windows.trace)
            if (line.starts_with(prefix)) lines.push_back(line);
        return lines;
    }
};

}  // namespace wzd::testing

#endif  // WZD_TESTING_WIZARD_FIXTURE_H
