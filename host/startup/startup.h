// The start-up sequence: from an empty console image to the frame loop.
#pragma once

// Runs every start-up step in order and then the frame loop; returns the
// process exit code.
int vornax_main();

// VORNAX_FAKE_SNAP as start-up noted it (the debug menu reads it).
bool host_fake_snap();

// The five motion-interpolation buffers (1368 x 768 pixels each) in the order of
// allocation, all null while interpolation is off.
void* const* interpolation_buffers();
