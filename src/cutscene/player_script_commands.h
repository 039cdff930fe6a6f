// The fourteen commands a cutscene script runs on a player: place, walk to a
// point, the script flag bits, the standing wait, three sounds, keys, the wing
// rise, the knock-back, the poses, the timed turn, the run speed and the
// removal. Their table of rows is script_commands.h's.
//
// The commands act on the Player's own fields: the pose (mPoseScript, its step
// mPoseStep, mPoseFlag and the prop in mTarget), the cap pose's flag, the wing
// (mFlightForm, the power-up timer mCapTimer, the reference height mFallTop),
// the timed turn (mTurnRate, mTurnFrames), the action mode and the two
// cutscene mode bytes. The Player's record has no room for the standing wait's
// extra velocity: it is one record per player number in a band of the image;
// a record that belonged to another player actor starts again from zero.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct Player;

struct PlayerScriptFields {
    u32 owner;  // the serial id of the player the record belongs to
    Vec3 extraVelocity;
};
PlayerScriptFields& player_script_fields(Player* player);

// The player's cutscene pose (the script's pose command, and what the
// castle's scripted actors ask): nothing when the kind is the current one;
// else the old kind's prop or flag goes, the new kind's sound, state, prop
// or flag comes, and the pose byte takes the kind with its step at 0.
void Player_SetCutscenePose(Player* player, u8 kind);

inline constexpr u32 kScriptFlagBits = 0x24000000;
inline constexpr u16 kWingPowerFrames = 408;
inline constexpr u16 kProfileCap = 269;
