// src/sound: the game-side sound entry points over the sound library
// (hal/sdat): audibility and distance, the linear and special volume and pan
// rules, one-shot sounds at a position, the looping-sound table that keeps a
// sound alive while its owner refreshes it every frame, and the music volume's
// fades and ducking. Calls the sound library's handle and parameter routines,
// the square-root unit (src/framework), the game data's sound tables by their
// keys and, through sound_entries_services.h, the level's music-layer inputs.
//
// Start and stop: Sound::InitSharedHandles clears the shared handles and sets
// distance range 0 when the sound library starts; the looping-sound table is
// reaped once a frame by LoopingSound_Refresh (the sound library's frame step)
// and emptied by LoopingSound_StopAll. State: the shared handles, the distance
// range, the music state and the looping-sound table live in an image band (a
// savestate carries them). Registers: the square-root unit. Game thread.
#pragma once

#include <cstddef>

#include "hal/sdat/snd_heap.h"
#include "hal/sdat/snd_player.h"
#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct LoopingSoundTable {
    s32 lastId;
    u8 cursor;
    u8 pad[3];
    LoopingSoundEntry entries[64];  // owner = id (0 free), position = {prev, next}
    P32<LoopingSoundEntry> buckets[16];
};
static_assert(sizeof(LoopingSoundTable) == 1352);

struct MusicState {
    s32 musicCurrentId;
    s32 levelMusicId;
    s32 musicOverrideA;
    s32 musicOverrideB;
    s32 eventMusicId;
    fx32 musicVolume;
    s8 musicVolumeTarget;
    u8 eventVolumeTarget;
    u16 duckTimer;
    fx32 musicFadeRate;
    s32 eventVolume;
    s32 musicLayerVariant;
    s32 musicLayerOverride;
    u8 soundBank;
    u8 muted;     // the mute flag SetMusicHandleVolume reads
    u8 spare;     // the byte ResetMusicVolume sets to 255
    u8 pad;
    u32 layerLoopId;  // the looping sound of music-layer kind 12
};

// A positional slot: its handle and the distance when its sound started.
struct SoundSlot {
    SndHandle handle;
    u32 distance;
};

struct SoundEntryState {
    SndHandle effect;
    SndHandle music;
    SndHandle eventMusic;
    u32 archive;
    u32 soundNear;
    u32 soundFar;
    MusicState music_;
    LoopingSoundTable looping;
    u32 births;
    SoundSlot type2Slots[2];
    SoundSlot type9Slots[6];
    u32 type9Count;  // 6 at start, 4 once the output mode is re-derived
    s32 loadedGroup;  // the sound data set last loaded by StartSequenceWithBank (0 none)
    u8 loadState;     // bit 0x80: a data-set load failed
    u8 outputMode;    // the stored output option 0..2
    u8 output;        // the output derived from it
    u8 bankRecorded;  // 1 once StartSequenceWithBank recorded soundBank
};
SoundEntryState& sound_entry_state();

namespace Sound {
// The distance of a listener-relative position in whole units (vertical
// offsets count double), by the square-root unit.
u32 SoundDistance(const fx32* position);
bool IsAudible(const fx32* position, u32 kind, u32 id);
void SetDistanceRange(u32 n);
void SetDistanceRange0();
void SetDistanceRange2();
void ApplyLinearVolume(SndHandle* handle, const fx32* position);
s32 PlayAtPosition(u32 kind, u32 id, const fx32* position, fx32 loudness);
void PlayBank0(u32 id, const fx32* position);
void PlayCharVoice(u32 slot, u32 id, const fx32* position);
u32 PlayLoopingAt(u32 handle_id, u32 kind, u32 id, const fx32* position, s32 stop_fade);
u32 PlayLoopingVol(u32 handle_id, u32 kind, u32 id, const fx32* position, fx32 loudness, s32 stop_fade);
u32 PlayLoopingWithParam(u32 handle_id, u32 kind, u32 id, u32 track_mask, u32 value, const fx32* position,
                         s32 stop_fade);
void SetHandleVolume(SndHandle* handle, u32 volume);
void SetHandlePan(SndHandle* handle, u32 track_mask, s32 pan);
void SetHandleFader(SndHandle* handle, s32 volume, s32 frames);
void SetMusicHandleVolume(SndHandle* handle, s32 volume, s32 frames);
void StopMusic(s32 frames);
u32 FadeMusicTo(s32 id, s32 music_volume, s32 event_volume, fx32 rate, u32 force);
// No duck running, the music at full volume (127) and no event music.
bool IsMusicIdle();
u32 SetMusicFadeTarget(s32 volume, fx32 rate);
void SetDuckTimer(u16 frames);
u32 UpdateMusicDuck();
u32 RestoreMusicAfterDuck();
void ResetMusicVolume();
// The level's music (a negative id stops it), and the local player's own
// music over it and back.
void LoadAndSetMusic_Layer1(s32 id);
// Track parameters of the handle's player: volume (10, the volume table's
// attenuation of 0..127), 25 and 26 (one byte); muting (sound command 5); the
// player's parameters 26 and its volume (6, two bytes).
void SetTrackVolumeDb(SndHandle* handle, u32 track_mask, s32 volume);
void MuteTracks(SndHandle* handle, u32 track_mask, u32 flag);
void SetTrackParam25(SndHandle* handle, u32 track_mask, u32 value);
void SetTrackParam26(SndHandle* handle, u32 track_mask, u32 value);
void SetPlayerParam26(SndHandle* handle, u32 value);
void SetPlayerVolumeDb(SndPlayerObject* player, s32 value);
// The positional slot of player type 2 or 9 for a sound at that distance, or
// null: a free one, else one whose sound yields to this one.
SoundSlot* AllocSlot(const fx32* position, u32 kind, u32 id, u32 type, u32 priority);
void SetPlayerMusic(s32 slot, s32 id);
s32 RestorePlayerMusic(s32 slot);
// This frame's music-layer variant by the level's layer kind, or -1 when it
// has none or the variant did not change.
s32 ChooseMusicLayer();
// Starts the music sequence `id` with its bank and wave archives on the handle
// (loaded into the sound heap when not resident); 1 when it started. On the
// music handle the layers are reset and the current layer variant applied.
s32 StartMusic(SndHandle* handle, s32 id);
// Both music layers at full volume with masks 2 and 3, no fades running.
void ResetMusicLayers();
// Layer variant 0..6 at once: its masks and volumes, when the handle plays the
// variant's sequence (59 for 0..2, 61 for 3 and 4, 62 for 5 and 6).
void ApplyMusicLayer(SndHandle* handle, s32 variant);
// Only data set 47 has an effect: it is loaded into the sound heap and the
// bank recorded for the kind-3 sounds.
void StartSequence(s32 id);
void StartSequenceWithBank(s32 id, u32 bank);
// Marks a failed data-set load; true when the shared boot word reads 2.
bool NoteLoadFailure();
// The output option (0, 1 or 2) and its change (re-derived while sound runs).
u32 GetOutputMode();
void SetOutputMode(u32 mode);
// Once a frame from the sound step: the handles' volumes and releases.
void UpdateHandleVolumes();
// The free and active handle lists and the player groups as at start-up.
void InitHandleLists();
}  // namespace Sound
// The tracks whose pan the positional rules set (the game data's mask; 0
// without it).
u16 game_sound_pan_track_mask();
// An interface sound: Sound::PlayBank2 by the name the game's callers use
// (src/sound/sound_slots.cpp).
void interface_sound(u32 id);
// Loads the sound data set into the heap with the sound tick alarm paused;
// the loader's result.
u32 SndHeap_LoadWithTimerPaused(s32 set, SndHeap* heap);
// The sound heap's state pushed as a new level (its number, or -1 when the
// heap cannot record it), and the levels above `level` released (0: all).
s32 SndHeap_SaveState(SndHeap* heap);
void SndHeap_RestoreLevel(SndHeap* heap, s32 level);
void Snd_SetTrackParam(SndHandle* handle, u32 track_mask, u32 value);
