// The frame-foot reports and the orbit view's matrix upload.
#pragma once

// Once per process: the game's root object, its method table and the two frame
// counters, at the first place that asks.
void r3e_census(const char* where);
// While the cartridge's own frame loop runs (or the sleep probe is asked for):
// a line whenever the game's default heap pointer moved since the last line.
void r3e_heap_watch(const char* where);
// The frame loop's marks at its frame foot and the frame pump's idle turn: both
// reports above.
void perf_mark(const char* label);

// The orbit view's eye and target (game units) as the console's projection
// matrix, written through the geometry registers; the position matrix is left
// the identity.
void orbit_view_upload(const float eye[3], const float target[3]);

// Flushes standard output; registered at exit once start-up buffered it.
void stdout_flush_at_exit();
