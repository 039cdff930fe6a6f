// Probes of the per-frame screen composition, each off unless its switch is
// set: the screen-routing registers (VORNAX_SCREENS_PROBE), the displayed OAM
// against the game's shadow (VORNAX_OBJ_PARITY, VORNAX_OBJ_PARITY_FRAMES),
// engine B's BG2 (VORNAX_BG2_TRACE) and the window's client points through the
// layout (VORNAX_TOUCH_CLIENT_PROBE). Main thread only; nothing to start or
// stop; no register is written or hooked.
#pragma once

// At the start of each composition.
void screens_probe();
void obj_parity_probe();
// After each scan-out of the sub screen, with the composition's number.
void bg2_trace(long composition);
// Once per frame in the input phase; reports once per process.
void touch_client_probe();
