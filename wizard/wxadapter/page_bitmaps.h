// The pages' pictures, drawn at run time so that no image file has to ship:
// the banner along the bottom of the Contact, System and Additional
// Information pages (its top edge 44 pixels above the bottom of the client
// area) and the maker's mark at the top right of the System and Additional
// Information pages (its left edge 200 pixels left of the right edge, its
// top at 30). Magenta (0xFF00FF) is transparent in both: they carry a mask
// of that colour.
#ifndef WZD_WXADAPTER_PAGE_BITMAPS_H
#define WZD_WXADAPTER_PAGE_BITMAPS_H

#include <wx/bitmap.h>

namespace wzd {

inline constexpr int kBannerHeight = 44;
inline constexpr int kCornerWidth = 200;
inline constexpr int kCornerTop = 30;

// `width` pixels wide, kBannerHeight high.
wxBitmap makeBannerBitmap(int width);
// kCornerWidth wide.
wxBitmap makeCornerBitmap();

}  // namespace wzd

#endif  // WZD_WXADAPTER_PAGE_BITMAPS_H
