/*
 * Reads the desktop's colour preference over D-Bus in two asynchronous steps: on_bus receives the
 * session bus and calls the portal, and on_read receives the reply and sets GTK's preference. Both
 * run from the main loop, and a failure at either step just ends the chain.
 */
#include "color_scheme.h"

#include <gtk/gtk.h>

namespace zpos::desktop {

namespace {

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
constexpr guint32 kPreferDark = 1;
constexpr guint32 kPreferLight = 2;

void on_read(GObject* source, GAsyncResult* result, gpointer) {
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (!reply) return;
    // The setting comes wrapped in one or two variants.
    GVariant* value = g_variant_get_child_value(reply, 0);
    // A doubly wrapped number takes two rounds. Each inner value is a new reference, so the outer
    // one is released before moving on.
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        const guint32 scheme = g_variant_get_uint32(value);
        // A 0 or an unknown number leaves GTK's setting alone instead of counting as light.
        if (scheme == kPreferDark || scheme == kPreferLight)
            g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                         scheme == kPreferDark ? TRUE : FALSE, nullptr);
    }
    if (value) g_variant_unref(value);
    g_variant_unref(reply);
}

void on_bus(GObject*, GAsyncResult* result, gpointer) {
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (!bus) return;
    // GLib fails the call unless the reply has type "(v)", so on_read can take child 0 unchecked.
    g_dbus_connection_call(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                           "org.freedesktop.portal.Settings", "Read",
                           g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_read, nullptr);
    // The pending call keeps its own reference to the connection.
    g_object_unref(bus);
}

}  // namespace

void follow_desktop_color_scheme() { g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, nullptr); }

}  // namespace zpos::desktop
