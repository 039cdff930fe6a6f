// The fourteen commands a cutscene script runs on a player: place, walk to a
// point, the script flag bits, the standing wait, three sounds, keys, the wing
// rise, the knock-back, the poses, the timed turn, the run speed and the
// removal. Their table of rows is script_commands.h's.
//
// The fields the commands keep beside the player (the pose and its prop, the
// turn, the wing flag and power-up timer, the action mode, the extra velocity
// and the two mode bytes) are one record per player number in a band of the
// image; a record that belonged to another player actor starts again from
// zero.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct Player;

struct PlayerScriptFields {
    u32 owner;       // the serial id of the player the record belongs to
    u32 propSerial;  // the cap the pose spawned (0: none)
    Vec3 extraVelocity;
    u16 turnStep;
    u16 powerTimer;
    u8 poseKind;
    u8 poseCounter;
    u8 capPoseFlag;
    u8 poseFlag;
    u8 turnFrames;
    u8 wingFlag;
    u8 actionMode;
    u8 modeBytes[2];
    fx32 wingHeight;  // the wing's reference height
};
PlayerScriptFields& player_script_fields(Player* player);

inline constexpr u32 kScriptFlagBits = 0x24000000;
inline constexpr u16 kWingPowerFrames = 408;
inline constexpr u16 kProfileCap = 269;
