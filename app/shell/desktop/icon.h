// The window's icon, drawn in the program so nothing is loaded from disk.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace zpos::desktop {

// A 32 by 32 RGBA picture; the caller owns the reference.
GdkPixbuf* app_icon();

}  // namespace zpos::desktop
