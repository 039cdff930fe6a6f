// The window the picture hand-off presents into.
#include "host/frame/present/picture_hand_off.h"

namespace {
void* g_window = nullptr;
int g_run_kind = -1;  // unknown until the loop says
}  // namespace

namespace {
int g_divider = 2;
}  // namespace

void picture_pace_note(int divider) { g_divider = divider >= 1 && divider <= 4 ? divider : 2; }
int picture_pace_divider() { return g_divider; }

void picture_hand_off_run_kind(int kind) { g_run_kind = kind == 1 ? 1 : 0; }
int picture_hand_off_run_kind_get() { return g_run_kind; }

// The surface is the window's own and is taken afresh for each picture (a
// resize replaces it), so only the window is kept.
void picture_hand_off_context(void* window, void*) { g_window = window; }
void* picture_hand_off_window() { return g_window; }
