// The native dialogs the page asks for. Each shows itself modal over the
// window and calls `done` once on the main thread with the label pressed or
// the path chosen, or with null when the user dismisses it.
#pragma once

#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "page_protocol.h"

namespace zpos::desktop {

using DialogDone = std::function<void(const std::string* answer)>;

void show_message_dialog(GtkWindow* parent, const shell::MessageRequest& request, DialogDone done);
void show_open_dialog(GtkWindow* parent, const shell::OpenRequest& request, DialogDone done);
void show_save_dialog(GtkWindow* parent, const shell::SaveRequest& request, DialogDone done);

}  // namespace zpos::desktop
