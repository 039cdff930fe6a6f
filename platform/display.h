// Facts about the monitor the game window opens on.
#pragma once

// The primary display's refresh rate in Hz, or 0 when there is no display or it
// reports none (a machine without a monitor answers 0). Asked once per process
// and cached, 0 included.
int display_refresh_rate();

// Test hook: from now on display_refresh_rate answers `hz`, as a machine with
// such a monitor would; a negative value forgets it and the cached answer.
void display_refresh_rate_set_for_test(int hz);

// Whether the run names a screen to show its window on (DISPLAY or
// WAYLAND_DISPLAY set and not empty); a run without one is headless.
bool display_screen_named();
