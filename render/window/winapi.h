// The desktop entry points the window, the message pump and presentation use.
#pragma once

// Brings up the desktop library; false when it is unusable. A machine without a
// display is not a failure: windows are then not opened and runs are headless.
// Starts the pad backend (render/input/pad_backend.h).
bool winapi_load();
