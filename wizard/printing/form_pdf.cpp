#include "printing/form_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>
#include <string>

#include "logic/language_table.h"

namespace wzd {
namespace {

constexpr double kPointsPerMillimetre = 72.0 / 25.4;
constexpr double kMarginMillimetres = 25.0;
constexpr double kLargeFontPoints = 12.0;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// `text` with every byte that does not begin or continue a well-formed UTF-8
// sequence replaced by "?", since cairo draws nothing after bad text.
std::string wellFormedUtf8(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        bool good = length != 0 && i + length <= text.size() && !(length == 2 && c < 0xc2);
        for (std::size_t k = 1; good && k < length; ++k)
            good = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        if (good) {
            out.append(text, i, length);
            i += length;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

}  // namespace

double PageLayout::top() const { return kMarginMillimetres * kPointsPerMillimetre; }
double PageLayout::left() const { return 0.75 * kMarginMillimetres * kPointsPerMillimetre; }
int PageLayout::linesPerPage() const { return static_cast<int>((height - 2 * top()) / lineHeight()); }

PageLayout pageLayoutFor(int languageId) {
    PageLayout layout;
    if (languageId == language::kCzech || languageId == language::kPolish) layout.fontSize = kLargeFontPoints;
    return layout;
}

int renderFormPdf(const std::vector<FormEntry> &form, const std::string &path, const std::string &title,
                  const PageLayout &layout) {
    Surface surface(cairo_pdf_surface_create(path.c_str(), layout.width, layout.height), &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return 0;
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    Context cr(cairo_create(surface.get()), &cairo_destroy);
    cairo_select_font_face(cr.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr.get(), layout.fontSize);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);

    const int perPage = layout.linesPerPage();
    int pages = 1;
    int line = 0;
    for (const FormEntry &entry : form) {
        if (!printable(entry)) continue;
        if (line == perPage) {
            cairo_show_page(cr.get());
            ++pages;
            line = 0;
        }
        if (!entry.blankLine) {
            cairo_move_to(cr.get(), layout.left(), layout.top() + layout.fontSize + line * layout.lineHeight());
            cairo_show_text(cr.get(), wellFormedUtf8(entry.label + entry.value).c_str());
        }
        ++line;
    }
    cairo_show_page(cr.get());
    cr.reset();
    cairo_surface_finish(surface.get());
    return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS ? pages : 0;
}

}  // namespace wzd
