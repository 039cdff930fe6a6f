// The small pieces the Player's ground, idle, walk, climbing and tongue code
// shares: the driving pad's record, the body animation, the character-scaled
// speeds, the extended idle, the camera's idle flag, sounds at the player.
// Only the files of that code include it.
#pragma once

#include <initializer_list>

#include "src/player/player.h"
#include "src/player/player_services.h"

namespace player_moves {

// The logical buttons of the controller record.
inline constexpr u16 kKeyAttack = 0x1, kKeyJump = 0x2, kKeyCrouch = 0x400, kKeyRun = 0x800;
inline constexpr u16 kKeyInputCheck = 0x0C03;
// The second input mode takes the larger stick marks.
inline constexpr u8 kInputModeWide = 2;

inline constexpr fx32 kOne = 4096;
inline constexpr int kVersus = 1, kMinigame = 2;

// mStateFlags bits of the ground code.
inline constexpr u16 kFlagSteep = 0x1, kFlagMouthHold = 0x2, kFlagLook = 0x4, kFlagWarp = 0x8,
                     kFlagLanded = 0x100, kFlagNoGroundAction = 0x40, kFlagToStanding = 0x800;

// The camera's flag that says the player idles.
inline constexpr u32 kCameraIdle = 0x2000;

// The pad that drives the game's current player (a record at rest when the
// game has none).
const ControllerRecord& pad();
inline u16 held(u16 keys) { return pad().held & keys; }
inline u16 pressed(u16 keys) { return pad().pressed & keys; }
inline s32 stick() { return pad().stickMagnitude; }
inline bool wide_input() { return pad().controlMode == kInputModeWide; }
inline bool analog() { return pad().touchActive != 0; }

// The walk threshold: 1137, or 1365 in the second input mode.
inline s32 walk_threshold() { return wide_input() ? 1365 : 1137; }

// The body model of the current character (the extra body while its form is
// on) and its animation; null when none is built.
ModelAnim* body(Player* p);
const Animation* body_anim(const Player* p);
// Whether the body animation stands on its last frame; whether it loops;
// whether the next advance passes a frame.
bool anim_ended(const Player* p);
bool anim_loops(const Player* p);
bool anim_passes(const Player* p, s32 frame);
// The body animation's current frame in whole frames.
inline s32 anim_frame(const Player* p) { return p->BodyFrame(); }

// Animation n looped or once, at a speed, from a frame.
inline void anim_loop(Player* p, s32 n, fx32 speed = kOne, u32 start = 0) { p->SetAnim(n, 0, speed, start); }
inline void anim_once(Player* p, s32 n, fx32 speed = kOne, u32 start = 0) {
    p->SetAnim(n, kAnimHold, speed, start);
}
// The current frame in whole frames, as a start frame.
inline u32 from_current(const Player* p) { return u32(anim_frame(p)); }

// A speed scaled by the current character's factor.
inline fx32 scaled(const Player* p, fx32 v) { return p->ScaleByCharacter(v); }
// A rounded Fix12 product.
inline fx32 mul(fx32 a, s32 b) { return player_fx_mul(a, b); }
// a / b, 0 for a zero divisor.
inline s32 div_or_zero(s64 a, s64 b) { return b == 0 ? 0 : s32(a / b); }

// The extended idle: versus play, and outside minigames once the opening has
// been seen.
bool extended_idle();
bool opening_seen();

// The current level; whether it is one of those given.
s8 level();
bool level_is(std::initializer_list<int> levels);

// The camera's flag word (null without a camera).
u32* camera_flags();
inline void camera_idle(bool on) {
    if (u32* f = camera_flags()) *f = on ? (*f | kCameraIdle) : (*f & ~kCameraIdle);
}

// Sounds and voices at the player (voices in the own character's bank).
void sound(Player* p, u32 id);
void voice(Player* p, u32 id);

// Sets up the attack cylinder from an offset in the facing's frame, a radius,
// a height and the attack flags (the player's attack flag always, and the
// giant form's).
void set_attack_cylinder(Player* p, const Vec3& offset, fx32 radius, fx32 height, u32 attack);

// The horizontal point `distance` ahead along an angle.
inline Vec3 ahead(const Vec3& from, u16 angle, fx32 distance, fx32 rise = 0) {
    return {from.x + mul(sin_of(angle), distance), from.y + rise, from.z + mul(cos_of(angle), distance)};
}

}  // namespace player_moves
