#include "wxadapter/page_bitmaps.h"

#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>

#include <functional>

namespace wzd {
namespace {

const wxColour kTransparent(255, 0, 255);
const wxColour kNavy(18, 52, 96);
const wxColour kAccent(240, 180, 40);
constexpr int kCornerHeight = 52;

unsigned char blend(unsigned char from, unsigned char to, double t) {
    return static_cast<unsigned char>(from + (to - from) * t);
}

// An image whose every pixel is given by `colour`; the shapes have hard
// edges, so no pixel mixes a colour with the transparent magenta.
wxImage paint(int width, int height, const std::function<wxColour(int x, int y)> &colour) {
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const wxColour c = colour(x, y);
            image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
        }
    return image;
}

wxBitmap masked(wxBitmap bitmap) {
    bitmap.SetMask(new wxMask(bitmap, kTransparent));
    return bitmap;
}

}  // namespace

// A pale band whose top edge rises from left to right, under a line of the
// accent colour; above the edge the page shows through.
wxBitmap makeBannerBitmap(int width) {
    const wxColour top(232, 238, 246), bottom(196, 210, 228);
    return masked(wxBitmap(paint(width, kBannerHeight, [&](int x, int y) {
        const int edge = 14 - 14 * x / std::max(1, width);
        if (y < edge) return kTransparent;
        if (y < edge + 2) return kAccent;
        const double t = static_cast<double>(y) / (kBannerHeight - 1);
        return wxColour(blend(top.Red(), bottom.Red(), t), blend(top.Green(), bottom.Green(), t),
                        blend(top.Blue(), bottom.Blue(), t));
    })));
}

// A navy plate with a slanted left edge and an accent bar, the maker's name
// written on the plate.
wxBitmap makeCornerBitmap() {
    constexpr int kSlant = 24;
    wxBitmap bitmap(paint(kCornerWidth, kCornerHeight, [](int x, int y) {
        const int left = kSlant - kSlant * y / kCornerHeight;
        if (x < left) return kTransparent;
        if (y >= kCornerHeight - 5 && x >= left + 16) return kAccent;
        return kNavy;
    }));
    // The text is drawn on the plate only, so its smoothed edges mix with
    // navy and never with the transparent colour.
    wxMemoryDC dc(bitmap);
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFontInfo(18).Family(wxFONTFAMILY_SWISS).Bold());
    dc.DrawText("Norvik", kSlant + 22, 8);
    dc.SelectObject(wxNullBitmap);
    return masked(bitmap);
}

}  // namespace wzd
