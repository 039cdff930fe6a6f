// The game's sequence players: 16 player objects kept in priority order, 32
// player groups with a limit on simultaneous sequences, the sound handles that
// name the player a sound plays on, the start of a sequence-archive entry with
// its bank and wave archives, stopping with or without a fade, the per-player
// fade interpolator, the player update and the game's once-a-frame sound step
// (Snd_Main) with the music track-group fades. The game's own code; its records
// live in the console image.
//
// Start: SndPlayer_InitLists from SND_Init, SndPlayer_SetupGroups at sound
// start-up. Once a frame: Snd_Main from the frame drain.
#pragma once

#include <cstddef>

#include "hal/sdat/sound_game_services.h"
#include "hosting/p32.h"
#include "hosting/types.h"

struct SndPlayerObject;
struct SndPlayerGroup;

// A fade interpolator; values are volume x 256 (0x7F00 = full).
struct SndFade {
    s32 start;
    s32 target;
    s32 counter;
    s32 count;
};
s32 snd_fade_value(const SndFade& fade);
void snd_fade_set(SndFade& fade, s32 target, s32 frames);
void snd_fade_step(SndFade& fade);
bool snd_fade_done(const SndFade& fade);

// A sound handle: the player object the sound plays on (null = none).
struct SndHandle {
    P32<SndPlayerObject> player;

    // The player's fade target becomes volume << 8 over `frames`, unless it is stopping.
    static void SetVolume(SndHandle* handle, int volume, int frames);
};
static_assert(sizeof(SndHandle) == 4);

enum SndPlayerStateByte : u8 { kSndPlayerFree = 0, kSndPlayerPlaying = 1, kSndPlayerStopping = 2 };

struct SndPlayerObject {
    P32<SndHandle> handle;        // +0
    P32<SndPlayerGroup> group;    // +4
    P32<void> heap;               // +8: private player heap (none in this program)
    SndLink group_link;           // +12
    SndLink list_link;            // +20: active or free list
    SndFade fade;                 // +28
    u8 state;                     // +44
    u8 started;                   // +45
    u8 pad0[2];
    u32 start_tag;                // +48
    u16 start_kind;               // +52: 1 a sequence, 2 a sequence-archive entry
    u16 pad1;
    u16 seq_number;               // +56: sequence, or sequence-archive number
    u16 arc_index;                // +58
    u8 player_number;             // +60
    u8 priority;                  // +61
    s16 last_volume;              // +62: tenths of a decibel
    u8 arc_volume;                // +64
    u8 second_volume;             // +65
    u8 pad2[2];
};
static_assert(sizeof(SndPlayerObject) == 68);
static_assert(offsetof(SndPlayerObject, fade) == 28);
static_assert(offsetof(SndPlayerObject, state) == 44);
static_assert(offsetof(SndPlayerObject, start_tag) == 48);
static_assert(offsetof(SndPlayerObject, seq_number) == 56);
static_assert(offsetof(SndPlayerObject, player_number) == 60);
static_assert(offsetof(SndPlayerObject, last_volume) == 62);
static_assert(offsetof(SndPlayerObject, arc_volume) == 64);

struct SndPlayerGroup {
    SndList players;  // ascending priority, link at +12
    SndList heaps;    // link at +0
    u32 limit;
};
static_assert(sizeof(SndPlayerGroup) == 28);

// The music's two track groups: masks, steps, targets and levels (20.12,
// 0x7F000 = 127.0).
struct SndTrackFade {
    u16 mask[2];
    s32 step[2];
    s32 target[2];
    s32 level[2];
};
static_assert(sizeof(SndTrackFade) == 28);

inline constexpr u32 kSndPlayers = 16;
inline constexpr u32 kSndGroups = 32;

struct SndPlayerRecords {
    SndPlayerObject objects[kSndPlayers];
    SndList active;
    SndList free;
    SndPlayerGroup groups[kSndGroups];
    SndTrackFade track_fade;
    u32 enabled;  // sound is enabled (the start-up sets it)
};
SndPlayerRecords& snd_players();

// An entry of the game's looping-sound table, as the table keeps it.
struct LoopingSoundEntry {
    u32 owner;
    u16 fade_frames;
    u8 refreshed;
    u8 pad;
    SndHandle handle;
    P32<void> position[2];
};
static_assert(sizeof(LoopingSoundEntry) == 20);

namespace SndPlayer {
// A player object of the group for the handle at the priority (the handle's
// previous sound detached first), or null when the group and the free list
// have none for that priority.
SndPlayerObject* AllocForHandle(SndHandle* handle, s32 group, u32 priority);
// Starts the sequence data at `data` + `offset` with the bank on the player:
// full volumes and fade, not yet confirmed, playing.
void PrepareSeq(SndPlayerObject* player, const u8* data, u32 offset, const u8* bank);
s32 StartArcEntry(SndHandle* handle, s32 group, s32 bank, s32 priority, s32 archive, s32 index);
void StopHandle(SndPlayerObject* player, s32 frames);
void Stop(SndPlayerObject* player);
void Release(SndPlayerObject* player);
void SetPriority(SndPlayerObject* player, u32 priority);
void SetArcVolume(SndPlayerObject* player, u32 volume);
void SetChannelPriority(SndPlayerObject* player, u32 priority);
void RecordArcEntry(SndPlayerObject* player, u32 kind, u32 archive, u32 index);
void FadeVolume(SndHandle* handle, int volume, int frames);
void SetSecondVolume(SndHandle* handle, int volume);
}  // namespace SndPlayer

namespace Sound {
// 1 when sound is disabled; otherwise the start's result.
s32 StartOnHandle(SndHandle* handle, u32 kind, u32 id);
void StopHandle(SndHandle* handle, s32 frames);
// Queue a track parameter (player | size << 24, mask, parameter, value) and a
// player parameter (player, parameter, value, size) for the handle's player.
void SendTrackParam(u32 player_and_size, u32 track_mask, u32 parameter, u32 value);
void SendPlayerParam(u32 player, u32 parameter, u32 value, u32 size);
}  // namespace Sound

s32 Snd_LoopEntryStart(LoopingSoundEntry* entry, u32 owner, u32 kind, u32 id, u16 value);

// The free list of 16 objects, the active list and 32 groups with limit 1.
void SndPlayer_InitLists();
// A group's limit on simultaneous players.
void SndPlayer_SetGroupLimit(u32 group, u32 limit);
// The same by the game's own entry (the limit halfword of the group's 28-byte
// record), which the soft reset restores its ten pairs through.
void Table28_SetHalfword(u32 group, u16 limit);
// The groups' limits from the INFO player records. No private player heaps are
// made in this program: `heap` is accepted for the game's signature only.
s32 SndPlayer_SetupGroups(SndHeap* heap);
// Once a frame: started marks, releases of ended players, volume updates, the
// end of stop fades.
void SndPlayer_UpdateAll();
// The music-layer request n (0..6) on the music handle.
void Snd_ApplyMusicLayer(s32 request);
void Snd_StepTrackFades();
// The game's once-a-frame sound step.
void Snd_Main();
// The tenths-of-a-decibel value of the volume table for a volume (clamped 0..127).
int snd_volume_db(int volume);

// Tests only: every player record as at process start.
void snd_players_reset_for_tests();
