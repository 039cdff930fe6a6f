// A modal error box with one OK button. Without a display (no DISPLAY or
// WAYLAND_DISPLAY, or SDL cannot show it) the title and text go to standard
// error instead, and the answer is false.
#pragma once

bool message_box_error(const char* title, const char* text);
// True when a desktop display is available to this process.
bool display_available();
