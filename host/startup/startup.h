// host/startup: start-up from process entry to the frame loop, the play log, the
// start-up error report and the instance suffix, and the session hand-off from the
// front end. Start-up is the one place that calls every service in its order, so it
// may call every folder; nothing below it calls it back but for the start-up error
// report (startup_error.h).
//
// The start-up sequence: from an empty console image to the frame loop.
#pragma once

// Runs every start-up step in order and then the frame loop; returns the
// process exit code.
int vornax_main();

struct StartupState;
// Step 34: the savestate context (the frame loop's references, the guard
// hooks) and the boot-time disk restore under VORNAX_SS_DISKLOAD.
void startup_register_savestates(StartupState& state);

// VORNAX_FAKE_SNAP as start-up noted it (the debug menu reads it).
bool host_fake_snap();
