#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <regex>
#include <sstream>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <optional>

#include "logic/language_table.h"
#include "printing/form_pdf.h"
#include "printing/print_cancel_page.h"
#include "printing/print_registration.h"
#include "printing/registration_form.h"
#include "testing/scratch.h"
#include "view/fake_window_system.h"

namespace wzd {
namespace {

// What a program prints; test paths only, no outside input.
std::string programOutput(const std::string &command) {
    std::string output;
    if (FILE *pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// The lines of pdftotext's output, pages separated by a "\f" line, without
// empty lines.
std::vector<std::string> pdfLines(const std::string &path) {
    std::vector<std::string> lines;
    std::istringstream text(programOutput("pdftotext -q '" + path + "' -"));
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line[0] == '\f') {
            lines.emplace_back("\f");
            line.erase(0, 1);
        }
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// A line as text extraction gives it back: runs of blanks as one, none at
// the end.
std::string extracted(const std::string &line) {
    std::string out;
    for (char c : line)
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A word of the PDF as pdftotext places it: its box in points from the
// page's top left.
struct PlacedWord {
    std::string text;
    double yMin = 0, yMax = 0;
};

std::vector<PlacedWord> pdfWords(const std::string &path) {
    std::vector<PlacedWord> words;
    const std::string html = programOutput("pdftotext -q -bbox '" + path + "' -");
    static const std::regex word(
        R"re(<word xMin="[-0-9.]+" yMin="([-0-9.]+)" xMax="[-0-9.]+" yMax="([-0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
    return words;
}

// A print-cancel dialog for tests of the printing thread: run() waits for
// its finish(), or answers Cancel as soon as `cancelWhen` holds.
class WaitingDialog final : public PrintCancelDialog {
public:
    std::function<bool()> cancelWhen;
    int runs = 0;

    int run() override {
        ++runs;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (finished_) return kFinished;
            if (cancelWhen && cancelWhen()) return kCancelled;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the printing thread did not finish";
        return kCancelled;
    }
    void finish() override { finished_ = true; }

private:
    std::atomic<bool> finished_{false};
};

// Points this process's print clients at another CUPS server for one test:
// CUPS_SERVER for new threads and the programs the test runs, and the
// server this thread has already looked up forgotten.
class ScopedPrintServer {
public:
    explicit ScopedPrintServer(const std::string &server) {
        if (const char *old = ::getenv("CUPS_SERVER")) old_ = old;
        ::setenv("CUPS_SERVER", server.c_str(), 1);
        cupsSetServer(nullptr);
    }
    ~ScopedPrintServer() {
        if (old_) ::setenv("CUPS_SERVER", old_->c_str(), 1);
        else ::unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
    ScopedPrintServer(const ScopedPrintServer &) = delete;
    ScopedPrintServer &operator=(const ScopedPrintServer &) = delete;

private:
    std::optional<std::string> old_;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeyValueTable &p = record.personal;
        p.set(key::kPrefix, "Ms.");
        p.set(key::kFirstName, "Ann");
        p.set(key::kInitial, " ");
        p.set(key::kLastName, "Lee");
        p.set(key::kAddress1, "1 Main St");
        p.set(key::kCity, "Springfield");
        p.set(key::kStateProvince, "IL");
        p.set(key::kZip, "62701");
        p.set(key::kCountry, "US");
        p.set(key::kPhone, "217 555 0100");
        p.set(key::kExtension, "12");
        p.set(key::kEmail, "ann@example.com");
        p.set(key::kLanguageTag, "en_US");
        p.set(key::kQ10, "1");
        p.set(key::kClientNumber, "ABC123");
        p.set(key::kConsent, "1");
        record.surveyCodes.set("7508", "3");
        record.surveyCodes.set("7518", "2");
        products.products.set("numOfProds", "2");
        products.products.set("prod1", "KEY-ONE");
        products.products.set("prod2", "KEY-TWO");
        products.products.set("prodName", "Sefira Desktop");
        products.products.set("q2", "Linux");
        products.products.set("q3", "V6.1 (Build 0)");
        address.mailingLines = {"Registration Centre", "PO Box 1", "Springfield"};
    }

    PrintJob job() const { return {form(), "Printing the Norvik Registration", {}}; }

    std::vector<FormEntry> form() const {
        return BuildRegistrationForm({englishStrings(), record, products, address, "WZD 2.11.000417 ",
                                      {"Maker Inc.", "Model 7", "SN-9"}});
    }

    // The printed lines: each printable entry's label and value, blank
    // lines as "".
    std::vector<std::string> printedLines() const {
        std::vector<std::string> lines;
        for (const FormEntry &entry : form())
            if (printable(entry)) lines.push_back(entry.blankLine ? "" : entry.label + entry.value);
        return lines;
    }

    CRegistrationRecord record;
    CProductData products;
    FormAddress address;
};

TEST_F(FormTest, WithoutFaxTheFormIsTheAddressAndTheFieldsInOrder) {
    const std::vector<std::string> expected = {
        "Please mail your registration to:", "Registration Centre", "PO Box 1", "Springfield", "",
        "23:Sefira Desktop", "21:KEY-ONE", "21:KEY-TWO", "",
        "31:Ms.", "32:Ann", "34:Lee", "51:1 Main St", "53:Springfield", "54:IL", "55:62701", "56:US",
        "61:217 555 0100   12", "64:ann@example.com", "",
        "36:en_US", "7502:Linux", "7503:V6.1 (Build 0)", "25:1", "41:1", "",
        "7508:3", "7513:ABC123", "7514:WZD 2.11.000417 ", "7515:Maker Inc.", "7516:Model 7", "7517:SN-9",
        "7518:2", "7526:1", "", "End of Registration Form"};
    EXPECT_EQ(printedLines(), expected);
}

TEST_F(FormTest, AFaxCountryComesFirstAndNoSystemInformationLeavesItsLinesOut) {
    address.faxOffered = true;
    address.faxNumber = "+1 555 0199";
    products.sendSystemInfo = false;
    const std::vector<std::string> lines = printedLines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{"You may fax your registration to:", "+1 555 0199", "",
                                        "Otherwise, please mail your registration to:", "Registration Centre"}));
    for (const std::string &line : lines)
        for (const char *label : {"7502:", "7503:", "7515:", "7516:", "7517:"}) EXPECT_NE(line.rfind(label, 0), 0u) << line;
}

// The built-in country table and strings: every country has its centre's
// address, and a fax country puts the fax lines first.
TEST_F(FormTest, TheCountryTableGivesEachCountryItsCentreAndFaxCountriesTheFaxNumber) {
    const struct {
        const char *code;
        std::vector<std::string> head;
    } cases[] = {
        {"US", {"Please mail your registration to:", "Norvik Registration Centre Americas", "Product Registration",
                "PO Box 4100", "Anytown, ST 00000", "USA", "", "23:Sefira Desktop"}},
        {"GB", {"You may fax your registration to:", "+44 20 7946 0958", "",
                "Otherwise, please mail your registration to:", "Norvik Registration Centre Europe",
                "Product Registration", "PO Box 4100", "Exampleton XX1 1XX", "United Kingdom", ""}},
        {"JP", {"Please mail your registration to:", "Norvik Registration Centre Asia-Pacific"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        address = countryAddress(englishStrings(), CCountryProfile(countryIndexForCode(c.code)));
        const std::vector<std::string> lines = printedLines();
        ASSERT_GE(lines.size(), c.head.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(c.head.size())), c.head);
    }
    for (int index = 0; index < country::kCount; ++index) {
        const FormAddress each = countryAddress(englishStrings(), CCountryProfile(index));
        EXPECT_EQ(each.mailingLines.size(), 5u) << index;
        EXPECT_EQ(each.faxOffered, !each.faxNumber.empty()) << index;
    }
}

TEST_F(FormTest, ThePdfHoldsEveryLineInOrderAndPageOneIsKeptAsAPicture) {
    wzd::testing::Scratch scratch;
    const std::string pdf = scratch.file("form.pdf");
    ASSERT_EQ(renderFormPdf(form(), pdf, "Printing the Norvik Registration"), 1);
    std::vector<std::string> expected;
    for (const std::string &line : printedLines())
        if (!line.empty()) expected.push_back(extracted(line));
    expected.emplace_back("\f");
    EXPECT_EQ(pdfLines(pdf), expected);

    const std::string artifacts = WZD_ARTIFACT_DIR;
    std::filesystem::create_directories(artifacts);
    programOutput("pdftoppm -q -png -r 60 -f 1 -l 1 -singlefile '" + pdf + "' '" + artifacts + "/registration-form'");
    EXPECT_GT(std::filesystem::file_size(artifacts + "/registration-form.png"), 1000u);
}

// Czech and Polish forms are printed in 12-point text, the others in
// 11-point: the PDF's glyphs and line pitch grow with the size.
TEST_F(FormTest, CzechAndPolishFormsArePrintedLarger) {
    const struct {
        int language;
        double points;
    } cases[] = {{language::kEnglish, 11}, {language::kGerman, 11}, {language::kCzech, 12}, {language::kPolish, 12}};
    wzd::testing::Scratch scratch;
    double glyphHeightPerPoint = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        const PageLayout layout = pageLayoutFor(c.language);
        EXPECT_EQ(layout.fontSize, c.points);
        const std::string pdf = scratch.file("form" + std::to_string(c.language) + ".pdf");
        ASSERT_EQ(renderFormPdf(form(), pdf, "t", layout), 1);
        const std::vector<PlacedWord> words = pdfWords(pdf);
        // "Please mail your registration to:" and then "Registration Centre".
        ASSERT_GE(words.size(), 6u);
        ASSERT_EQ(words[0].text, "Please");
        ASSERT_EQ(words[5].text, "Registration");
        EXPECT_NEAR(words[5].yMin - words[0].yMin, c.points * 1.4, 0.05);
        const double perPoint = (words[0].yMax - words[0].yMin) / c.points;
        if (glyphHeightPerPoint == 0) glyphHeightPerPoint = perPoint;
        EXPECT_NEAR(perPoint, glyphHeightPerPoint, 0.01);
    }
}

TEST_F(FormTest, ALongFormGoesOnAtTheTopOfTheNextPage) {
    std::vector<FormEntry> longForm;
    PageLayout layout;
    for (int i = 0; i <= layout.linesPerPage(); ++i) longForm.push_back({false, std::to_string(i) + ":", "x"});
    wzd::testing::Scratch scratch;
    ASSERT_EQ(renderFormPdf(longForm, scratch.file("long.pdf"), "t", layout), 2);
    const std::vector<std::string> lines = pdfLines(scratch.file("long.pdf"));
    ASSERT_EQ(lines.size(), longForm.size() + 2);
    EXPECT_EQ(lines[static_cast<std::size_t>(layout.linesPerPage())], "\f");
    EXPECT_EQ(lines[static_cast<std::size_t>(layout.linesPerPage()) + 1], std::to_string(layout.linesPerPage()) + ":x");
}

TEST_F(FormTest, BadTextIsDrawnWithQuestionMarksAndTheRestStillPrints) {
    record.personal.set(key::kLastName, "M\xfcller");
    wzd::testing::Scratch scratch;
    ASSERT_EQ(renderFormPdf(form(), scratch.file("form.pdf"), "t"), 1);
    const std::vector<std::string> lines = pdfLines(scratch.file("form.pdf"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "34:M?ller"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "End of Registration Form"), lines.end());
}

TEST_F(FormTest, WithoutAPrinterTheFormIsSavedWithoutReplacingAnEarlierOne) {
    wzd::testing::Scratch documents;
    const PrintTargets targets{"", documents.path()};
    WaitingDialog dialog;
    const PrintOutcome first = PrintRegistration(job(), targets, dialog);
    const PrintOutcome second = PrintRegistration(job(), targets, dialog);
    EXPECT_EQ(dialog.runs, 0) << "the print-cancel dialog showed for a saved form";
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.savedPath, documents.file("registration-form.pdf"));
    EXPECT_EQ(second.savedPath, documents.file("registration-form-1.pdf"));
    EXPECT_EQ(pdfLines(second.savedPath).front(), "Please mail your registration to:");

    const PrintOutcome unwritable = PrintRegistration(job(), {"", documents.file("missing/dir")}, dialog);
    EXPECT_EQ(unwritable.result, -2);
}

// A destination the print server does not know: the job is refused, the
// dialog ends and printing has failed.
TEST_F(FormTest, AJobThePrintServerRefusesFails) {
    wzd::testing::Scratch scratch;
    const ScopedPrintServer server(scratch.file("no-print-server"));
    WaitingDialog dialog;
    EXPECT_EQ(PrintRegistration(job(), {"nosuchqueue", scratch.path()}, dialog).result, -2);
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << "a form was saved though a destination was named";
}

// The print-cancel dialog ends when the printing thread finished (also
// before it showed), and Cancel, Escape and the close box cancel.
TEST(PrintCancelPage, AFinishEndsItAndCancelEscapeOrTheCloseBoxCancel) {
    constexpr int kTemplate = PrintCancelPage::kTemplate;
    {
        FakeWindowSystem windows;
        PrintCancelPage page(windows, "Norvik Product Registration");
        windows.timer(kTemplate, PrintCancelPage::kPollTimer);
        page.finish();
        EXPECT_EQ(page.run(), PrintCancelDialog::kFinished);
        EXPECT_EQ(windows.trace, (std::vector<std::string>{"open 1130", "title 1130: Norvik Product Registration",
                                                           "timer 1130 1 start 100", "timer 1130 1 stop",
                                                           "end 1130 -> 1"}));
    }
    const std::function<void(FakeWindowSystem &)> ways[] = {
        [](FakeWindowSystem &w) { w.command(kTemplate, PrintCancelPage::kCancelButton); },
        [](FakeWindowSystem &w) { w.escape(kTemplate); },
        [](FakeWindowSystem &w) { w.close(kTemplate); },
    };
    for (const auto &cancel : ways) {
        FakeWindowSystem windows;
        PrintCancelPage page(windows, "t");
        windows.timer(kTemplate, PrintCancelPage::kPollTimer);  // not finished yet: stays open
        cancel(windows);
        EXPECT_EQ(page.run(), PrintCancelDialog::kCancelled);
        EXPECT_EQ(windows.trace.back(), "end 1130 -> 1153");
    }
}

// The form as a real job of a private CUPS scheduler
// (tests/cups_test_server.sh) whose default queue writes what it prints
// into a file.
class CupsJobTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        const std::string output =
            programOutput("bash '" WZD_CUPS_TEST_SERVER "' start '" + server.path() + "' 2>&1; echo \"exit $?\"");
        const std::size_t exit = output.rfind("exit ");
        ASSERT_NE(exit, std::string::npos) << output;
        const int status = std::stoi(output.substr(exit + 5));
        const std::string message = output.substr(0, exit);
        if (status == 77) GTEST_SKIP() << "no CUPS scheduler could be started: " << message;
        ASSERT_EQ(status, 0) << message;
        started = true;
        printServer.emplace(server.file("cups.sock"));
        ::unsetenv("PRINTER");
        ::unsetenv("LPDEST");
    }
    void TearDown() override {
        printServer.reset();
        if (started) programOutput("bash '" WZD_CUPS_TEST_SERVER "' stop '" + server.path() + "'");
    }
    std::string printed() const {
        std::ifstream in(server.file("out.prn"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    wzd::testing::Scratch server;
    bool started = false;
    std::optional<ScopedPrintServer> printServer;
};

TEST_F(CupsJobTest, TheFormIsPrintedOnTheDefaultPrinter) {
    const PrintTargets targets = systemPrintTargets();
    ASSERT_EQ(targets.destination, "wzdtest");
    WaitingDialog dialog;
    const PrintOutcome outcome = PrintRegistration(job(), targets, dialog);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.savedPath, "");
    EXPECT_EQ(dialog.runs, 1);
    // The dialog ends only once the printer has the whole job.
    ASSERT_EQ(printed().rfind("%PDF", 0), 0u) << "the printer got: " << printed().substr(0, 40);
    std::vector<std::string> expected;
    for (const std::string &line : printedLines())
        if (!line.empty()) expected.push_back(extracted(line));
    expected.emplace_back("\f");
    EXPECT_EQ(pdfLines(server.file("out.prn")), expected);
}

// Cancel while the job waits at a stopped printer: the job is cancelled,
// and the printer prints nothing once it is started again, but the next
// job.
TEST_F(CupsJobTest, CancelInTheDialogCancelsTheJob) {
    ASSERT_EQ(programOutput("cupsdisable wzdtest 2>&1"), "");
    WaitingDialog dialog;
    dialog.cancelWhen = [] { return !programOutput("lpstat -o wzdtest 2>/dev/null").empty(); };
    EXPECT_EQ(PrintRegistration(job(), systemPrintTargets(), dialog).result, -2);
    EXPECT_EQ(programOutput("lpstat -o wzdtest 2>&1"), "") << "the job is still waiting";
    ASSERT_EQ(programOutput("cupsenable wzdtest 2>&1"), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(printed().size(), 0u) << "the cancelled job was printed";
    std::ifstream log(server.file("log/error_log"));
    const std::string logged{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    EXPECT_NE(logged.find("[Job 1] Canceled by"), std::string::npos) << logged;

    // The next job prints.
    WaitingDialog again;
    EXPECT_EQ(PrintRegistration(job(), systemPrintTargets(), again).result, 0);
    EXPECT_EQ(printed().rfind("%PDF", 0), 0u);
}

}  // namespace
}  // namespace wzd
