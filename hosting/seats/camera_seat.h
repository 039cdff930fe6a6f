// The game camera's host table and its C entries, the camera layout check, and
// the clipper widening.
//
// Start: camera_seat fills the table at the shared level bring-up and again
// after the level boot; camera_gated_seat puts the gated bodies into slots 6
// and 9 right after the bring-up's camera_seat. Stop: the table lives for the
// process. Hooks no register. State: the table (the camera row's unit), the
// widening's call counts and the scene widening's last term are host statics on
// the game thread; the probe switch (VORNAX_WIDEN_PROBE) is read once.
#pragma once

#include "hosting/seats/slots.h"

struct Camera;

// ---- The camera ----

// The camera's table (18 process slots): 0 InitResources, 1 and 15 return 1,
// 2 dScene_c's AfterInitResources, 3 the camera's clean-up, 4, 5, 7, 10
// fBase_c's, 6 Behavior, 8 and 11 the empty after-step, 9 Render, 12 empty,
// 13 and 14 fatal traps, 16 the census wrapper over the dBase_c destructor, 17
// dBase_c's deleting destructor.
const ProcessSeat& camera_table();
void camera_seat();
// Slots 6 and 9 run only while the whole-frame flag is raised (else return 1);
// slot 9 then calls the host's camera-render hook when one is installed.
void camera_gated_seat();

// Applies a camera method to a value when the game camera exists, else gives
// the value back unchanged.
s32 camera_value_entry(s32 (*method)(Camera* camera, s32 value), s32 value);

// ---- The camera layout ----

// Where the linker put the camera-mode table and the camera's record pieces in
// the image: the mode run's start, end and expected size, the two marker
// records' offsets in the section, the nine record pieces' addresses, the six
// communication words' addresses and the record run's end.
struct CameraLayout {
    bool hosted;  // false: the game data has no camera-mode table, nothing to prove
    u32 mode_start, mode_end, mode_expected;
    s32 marker_a, marker_b;
    u32 piece[9];
    u32 comms[6];
    u32 record_end;
};
// 1 when every check passes, else 0; each failure is reported on standard error.
int camera_layout_check();
int camera_layout_check(const CameraLayout& layout);

// ---- The clipper widening ----

// The object clipper is the game's global view frustum (src/g3d): its aspect
// term, and its update (the side planes rebuilt from the term).
s32& clipper_aspect_term();
void clipper_update();

// term x (width x 3) / (height x 4) over the host picture size, then the
// clipper's own update; counted, and reported under VORNAX_WIDEN_PROBE.
void clipper_widen();
// The scene frame's form: widens only a non-zero term that differs from the
// last one it widened.
void scene_clipper_widen();
// "[widen] scene f%d %s m4c %d tris %lu" under VORNAX_WIDEN_PROBE.
void clipper_widen_report(int frame, const char* label, unsigned long triangles);
void clipper_widen_counts(unsigned long* calls, unsigned long* declined);
// The widened term for a picture size (64-bit product, signed division).
s32 clipper_widened_term(s32 term, int width, int height);
// The whole widening of a camera's view on a wide picture: clipper_widen. The
// projection loaded in the 3D engine stays as the camera made it, since the
// engine widens clip x to the picture's aspect itself.
void projection_widen();
