// Draws the registration form on A4 pages of a PDF file: one line per
// printable entry at the left margin, a new page when a page's lines are
// used up. Margins follow the printed form: 25 mm at the top and bottom,
// three quarters of that on the left. The text is 11 points high, 12 for
// the languages whose accented letters need the larger size to stay legible
// on a fax.
#ifndef WZD_PRINTING_FORM_PDF_H
#define WZD_PRINTING_FORM_PDF_H

#include <string>
#include <vector>

#include "printing/registration_form.h"

namespace wzd {

struct PageLayout {
    double width = 595.0;  // points: A4
    double height = 842.0;
    double fontSize = 11.0;
    double lineHeight() const { return fontSize * 1.4; }
    double top() const;
    double left() const;
    int linesPerPage() const;
};

// The page layout for forms in the language `languageId`: 12-point text
// for Czech and Polish, 11-point for the others.
PageLayout pageLayoutFor(int languageId);

// Writes the form to `path`; the number of pages, or 0 when the file could
// not be written.
int renderFormPdf(const std::vector<FormEntry> &form, const std::string &path, const std::string &title,
                  const PageLayout &layout = {});

}  // namespace wzd

#endif  // WZD_PRINTING_FORM_PDF_H
