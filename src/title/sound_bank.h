// The title engine's sound bank: 57 sound handles, one per entry of the
// cartridge's table of sequence-archive indices (sequence archive 2). Entries
// 0-52 are one-shot effects; 53-56 are loops that sound only while the engine
// keeps them alive each frame. Three loops are shaped continuously: 53 by the
// stylus speed (second volume and pitch), 54 by a stretch countdown
// (modulation), 55 by a signed pull value (pitch).
//
// Start: New at the engine's init. Stop: Delete at its end. State: the bank
// pointer lives in an image band; the handles and flags in the engine's heap.
// Game thread only.
#pragma once

#include "hal/sdat/snd_player.h"
#include "hosting/p32.h"
#include "hosting/types.h"

namespace title {

struct SoundBank {
    static constexpr u32 kSounds = 57;
    static constexpr u32 kFirstLoop = 53;
    static constexpr u32 kLoops = 4;
    static constexpr u32 kSpeedLoop = 53, kStretchLoop = 54, kPullLoop = 55;
    static constexpr s32 kArchive = 2;

    P32<SndHandle> handles;  // kSounds
    P32<u32> keep;           // kLoops keep-alive flags
    fx32 speed_x;            // the filtered stylus speed (20.12)
    fx32 speed_y;

    // The engine's bank (null before New and after Delete).
    static SoundBank* Get();
    static SoundBank* New();
    static void Delete();
    static void Play(u32 i);
    static void Stop(u32 i, s32 frames);
    static void StopAll(s32 frames);
    static void Keep(u32 i);
    static void EndFrame();
    static void StylusSpeed(s32 dx, s32 dy);
    static void Stretch(s32 frames, bool releasing);
    static void Pull(s32 value);
};

// The shaping rules, apart from the handles they are sent to.
struct StylusShape {
    s32 speed;   // e, the filtered speed's length
    u32 volume;  // second volume 0 or 127
    s32 pitch;   // pitch offset -768..0 (1/64 semitone)
};
StylusShape stylus_shape(fx32 vx, fx32 vy);
// (depth, speed) of the stretch loop's modulation.
struct StretchShape {
    u32 depth;
    u32 speed;
};
StretchShape stretch_shape(s32 frames, bool releasing);

}  // namespace title
