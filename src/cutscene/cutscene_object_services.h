// What the cutscene object, its commands and the ending screens read of the
// game's data and of services not all built yet. The game data's accessors
// (src/cutscene/cutscene_cast_data.cpp) answer null (or an empty table) when
// the game data lacks them, and a cast or command that needs it then does
// nothing.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/cutscene/cutscene_object.h"
#include "src/framework/fx_math.h"

struct SharedFilePtr;

// The model files of a cast (18-45): the model, and for an animated cast its
// animation and texture-animation lists (file references of the image); a
// null model when the game data lacks the cast's files or a list is damaged.
// `variant`: cast 19's second variant (the game-mode byte is 2).
struct CutsceneCastFiles {
    SharedFilePtr* model;
    P32<SharedFilePtr>* anims;
    u8 animCount;
    P32<SharedFilePtr>* texAnims;
    u8 texAnimCount;
};
CutsceneCastFiles cutscene_cast_files(u32 cast, bool variant);
// The three places cast 25 is drawn at.
const Vec3* cutscene_cast25_points();
// The animation-set table of command 12 and the animated models' steps.
AnimSetTable cutscene_anim_set_table();
// The points and vectors of the flights: command 1's centre and offset,
// command 2's start vector, command 11's camera-space target.
struct CutsceneFlightPoints {
    Vec3 circleCentre;
    Vec3 circleOffset;
    Vec3 flyBy;
    Vec3 steerTarget;
};
const CutsceneFlightPoints* cutscene_flight_points();

// The camera the commands steer by: its eye, its yaw and pitch offsets and the
// camera-to-world matrix it rebuilds every frame (null: no camera).
struct CutsceneCameraView {
    Vec3 eye;
    s16 yawOffset;
    s16 pitchOffset;
    const Matrix4x3* inverse;
};
bool cutscene_camera_view(CutsceneCameraView* out);
// The camera's pitch offset word (the yaw offset is the camera's own field).
s16 camera_pitch_offset(const void* camera);

// A path record of the game data {u32 point count; pointer to 8-byte points}
// sampled at (index, fraction); true when the path has ended (the point is
// left alone). A path's points are read only inside the data that holds them.
bool cutscene_sample_path(Vec3* out, u16* index, fx32* fraction, const u8* path);

// The game's cutscene phase word (command 2 at frame 0 sets 3).
u32& cutscene_phase_word();
// The ground height under a point (the ground check from 150.0 above); false
// when no ground is found.
bool cutscene_ground_below(const Vec3* from, s8 area, fx32* height);
// The letter page's text: message 0 of the archive printed into the main
// engine's BG3 (command 4).
void cutscene_letter_print();
