// What the sound library needs of the game's framework, of the game-side sound
// entry points and of other services, by the names the game uses. Their bodies
// belong to those services; until they are built, stand-ins in seams/ take
// their place (seams/README.md names the file of each).
#pragma once

#include "hal/memory/list_forwarders.h"
#include "hosting/entries/entries_services.h"
#include "hosting/message/message_services.h"
#include "hosting/p32.h"
#include "hosting/types.h"
#include "render/twod/twod_services.h"

struct SdatArchive;
struct SndHandle;
struct SndHeap;

// This console's player index (0 = host) and the game's player table (16 slots;
// game_player_actor is in render/twod/twod_services.h).
int GetLocalPlayerIndex();

// ---- The game's intrusive list (src/framework/list_entries.cpp) ----

// A list head and the link inside each item, as the game lays them out.
struct SndList {
    P32<void> head;
    P32<void> tail;
    u16 count;
    u16 link_offset;  // where the item's SndLink lies
};
static_assert(sizeof(SndList) == 12);
struct SndLink {
    P32<void> prev;
    P32<void> next;
};
static_assert(sizeof(SndLink) == 8);

// List::Init, Insert, Remove, GetNext and Append are declared in
// hal/memory/list_forwarders.h.
// The item before `item` (the last for null), or null.
void* Heap_GetBlockList(void* list, void* item);

// ---- The game's heaps (src/framework/heap.cpp, frame_heap_entries.cpp) ----

namespace Memory {
// A block of the default heap, 4-aligned; null when it has no room.
void* AllocAligned4(u32 size);
}  // namespace Memory
namespace FrameHeap {
// A frame heap over [start, start + size); null when it cannot be made.
void* Create(void* start, u32 size);
void Destroy(void* heap);
void* Alloc(void* heap, u32 size, s32 alignment);
// Frees everything allocated after the level was recorded.
void FreeToLevel(void* heap, u32 level);
// Records the heap's state under a level number; 0 when it cannot.
u32 RecordLevel(void* heap, u32 level);
void FreeAll(void* heap, u32 flags);
}  // namespace FrameHeap

// ---- The game-side sound entry points (seams/sound_entry_points.cpp) ----

struct LoopingSoundTable;
struct LoopingSoundCensus {
    int live;
    int refreshed;
    u32 births;
};
struct SoundSlotCensus {
    int type2_used;
    int type9_used;
    int type9_count;
};
namespace Sound {
// The music volume's step toward its target, applied to the music handle.
void StepMusicVolume();
// The second (event) music's fade: its level toward its target, applied to its
// handle; at 0 the fade ends and that handle stops at once.
void StepEventMusicVolume();
// The music-layer request of this frame, -1 for none.
s32 ChooseMusicLayer();
// The game's own body behind Sound::Play.
s32 PlayBody(u32 kind, u32 id, const fx32* position);
// A sound's archive entry: the kind's sound group (its sequence archive) and
// the id in it; the entry's fields from the bank number on, or null when the
// group is not resident or holds no such id.
const u8* LookupEntry(u32 kind, u32 id);
// The audible distance of a position, in whole units.
u32 AudibleDistance(const fx32* position);
// Clears every shared handle and the positional slots and records the archive.
void InitSharedHandles(SdatArchive* archive);
void PlayBank3(u32 id, const fx32* position);
}  // namespace Sound
// The music handle, which the music-layer requests apply to.
SndHandle* sound_music_handle();
// The game values the request log shows: the distance limit, the level's
// effect-bank number (a signed byte; negative keeps an entry's own bank) and
// the loaded group number.
u32 sound_distance_limit();
s8 sound_effect_bank();
s32 sound_loaded_group();
// The looping-sound table: its per-frame step, a stop of every entry, a clear.
LoopingSoundTable* looping_sound_table();
void LoopingSound_Refresh(LoopingSoundTable* table);
void LoopingSound_StopAll(LoopingSoundTable* table);
void LoopingSound_Clear(LoopingSoundTable* table);
LoopingSoundCensus looping_sound_census(const LoopingSoundTable* table);
SoundSlotCensus sound_slot_census();

// The game's sound tables (the volume table, the channel-volume table, the
// music-layer fade rates and the archive path) are read by their keys of the
// game data (hosting/romdata/data_keys.tsv, area "sound").

// ---- The game's OS message queues (seams/message_queue.cpp) ----

// 1 with the oldest message, 0 when the queue is empty and flag 1 is not set.
s32 MsgQueue_Receive(void* queue, u32* message, u32 flags);

// ---- Diagnostics (seams/diagnostics.cpp) ----

// The narrow-return audit: told a routine's result when VORNAX_NARROWRET arms it.
bool narrowret_armed();
void narrowret_audit(u32 value, u32 result, int kind, const char* function, const void* return_address);

// ---- The player and the star marker, for the sound probes ----
// (seams/player.cpp, seams/star_marker.cpp)

// The three words of the player that its sound calls pass as their position
// (camera space), or null.
fx32* player_sound_position(void* player);
// The first star marker (profile 180) on the behaviour list whose state byte
// is not 0; its state and position (20.12).
struct StarMarkerFound {
    void* actor;
    int state;
    fx32 position[3];
    fx32 camera[3];
};
bool star_marker_find_live(StarMarkerFound* out);
void star_marker_collect(void* star_marker);
