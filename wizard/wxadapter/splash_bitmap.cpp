#include "wxadapter/splash_bitmap.h"

#include <wx/dcmemory.h>
#include <wx/font.h>

namespace wzd {
namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 300;
const wxColour kTop(18, 52, 96);
const wxColour kBottom(46, 120, 170);
const wxColour kAccent(240, 180, 40);

}  // namespace

// A vertical gradient, a band of the accent colour, the maker's name and
// the program's title.
wxBitmap makeSplashBitmap() {
    wxBitmap bitmap(kWidth, kHeight, 24);
    wxMemoryDC dc(bitmap);
    dc.GradientFillLinear(wxRect(0, 0, kWidth, kHeight), kTop, kBottom, wxSOUTH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kAccent));
    dc.DrawRectangle(0, kHeight - 56, kWidth, 6);

    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFontInfo(40).Family(wxFONTFAMILY_SWISS).Bold());
    dc.DrawText("Norvik", 36, 70);
    dc.SetFont(wxFontInfo(18).Family(wxFONTFAMILY_SWISS));
    dc.DrawText("Product Registration", 40, 140);
    dc.SetTextForeground(kAccent);
    dc.SetFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS));
    dc.DrawText("Press any key or click to continue", 40, kHeight - 36);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace wzd
