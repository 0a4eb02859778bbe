// Follows the desktop's light or dark preference for the window.
#pragma once

namespace zpos::desktop {

// Asks the desktop portal for its colour scheme, without waiting, and sets
// GTK's dark preference (which the web view follows) from the answer. With
// no session bus or no portal nothing changes.
void follow_desktop_color_scheme();

}  // namespace zpos::desktop
