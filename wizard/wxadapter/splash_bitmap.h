// The splash picture: drawn at run time, so no image file has to ship.
#ifndef WZD_WXADAPTER_SPLASH_BITMAP_H
#define WZD_WXADAPTER_SPLASH_BITMAP_H

#include <wx/bitmap.h>

namespace wzd {

wxBitmap makeSplashBitmap();

}  // namespace wzd

#endif  // WZD_WXADAPTER_SPLASH_BITMAP_H
