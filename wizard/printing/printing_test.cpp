#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "printing/form_pdf.h"
#include "printing/print_registration.h"
#include "printing/registration_form.h"
#include "testing/scratch.h"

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
    const PrintOutcome first = PrintRegistration(form(), "t", targets);
    const PrintOutcome second = PrintRegistration(form(), "t", targets);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.savedPath, documents.file("registration-form.pdf"));
    EXPECT_EQ(second.savedPath, documents.file("registration-form-1.pdf"));
    EXPECT_EQ(pdfLines(second.savedPath).front(), "Please mail your registration to:");

    const PrintOutcome unwritable = PrintRegistration(form(), "t", {"", documents.file("missing/dir")});
    EXPECT_EQ(unwritable.result, -2);
}

}  // namespace
}  // namespace wzd
