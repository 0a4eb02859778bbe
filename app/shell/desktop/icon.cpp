#include "icon.h"

#include <array>
#include <numbers>

#include <gtk/gtk.h>

namespace zpos::desktop {

// A forest-green tile with a white receipt and a gold total line: the
// interface's own colours, so the icon matches the window it stands for.
GdkPixbuf* app_icon() {
    constexpr int kSize = 32;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);

    constexpr double kPi = std::numbers::pi;
    const double r = 6;
    cairo_new_sub_path(cr);
    cairo_arc(cr, kSize - r, r, r, -kPi / 2, 0);
    cairo_arc(cr, kSize - r, kSize - r, r, 0, kPi / 2);
    cairo_arc(cr, r, kSize - r, r, kPi / 2, kPi);
    cairo_arc(cr, r, r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0x07 / 255.0, 0x3f / 255.0, 0x38 / 255.0);
    cairo_fill(cr);

    cairo_rectangle(cr, 9, 6, 14, 20);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);

    cairo_set_source_rgb(cr, 0x56 / 255.0, 0x6b / 255.0, 0x67 / 255.0);
    for (double y : std::array{10.0, 13.0, 16.0}) cairo_rectangle(cr, 11, y, 10, 1.5);
    cairo_fill(cr);

    cairo_rectangle(cr, 11, 20, 10, 3);
    cairo_set_source_rgb(cr, 0xd4 / 255.0, 0x9b / 255.0, 0x32 / 255.0);
    cairo_fill(cr);

    cairo_destroy(cr);
    GdkPixbuf* icon = gdk_pixbuf_get_from_surface(surface, 0, 0, kSize, kSize);
    cairo_surface_destroy(surface);
    return icon;
}

}  // namespace zpos::desktop
