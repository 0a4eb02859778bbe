// Start-up and the event loop of the desktop program.
#pragma once

namespace zpos::desktop {

// Builds the state, the router and the window, runs the main loop until the
// window is closed and answers the process's exit status: 0 then, non-zero
// with "error while running ZAVRELO POS: ..." on standard error when the
// window cannot be shown.
int run(int argc, char** argv);

}  // namespace zpos::desktop
