// The game's body behind Sound::Play: positional slots for the sounds of
// player types 2 and 9, the effect handle for the others.
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/sound_game_services.h"
#include "src/sound/sound_entries.h"
#include "src/sound/sound_entries_services.h"
#include "hal/sdat/snd_player.h"
#include "hosting/entries/entries_services.h"
#include "hosting/message/message_services.h"

namespace {

s32 clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Volume falls in a straight line from 127 at near to floor at far, using the distance AllocSlot
// stored when it handed out the slot. Sound 75 of kind 3 at distance 550 gets 40 + (900 - 550) *
// 87 / 700 = 83.
void slot_volume(SoundSlot* slot, u32 kind, u32 id, const fx32* position) {
    const SoundEntryState& s = sound_entry_state();
    s64 far = s.soundFar, near = s.soundNear, floor = 0;
    if (kind == 1 && (id == 42 || id == 43)) {
        far = 1100;
        near = 200;
    }
    if (kind == 3 && (id == 75 || id == 76)) {
        far = 900;
        near = 200;
        floor = 40;
    }
    if (kind == 3 && id == 40) floor = 120;
    // Signed 64-bit, so that far - f goes below zero instead of wrapping around when the distance
    // lies past far.
    const s64 f = slot->distance;
    s64 volume;
    // Equal near and far must not reach the division, so from that distance on the volume is
    // simply 0.
    if (f < near)
        volume = 127;
    else
        volume = far == near ? 0 : floor + (far - f) * (127 - floor) / (far - near);
    Sound::SetHandleVolume(&slot->handle, static_cast<u32>(volume));
    // The x offset in whole units, halved, is the pan: 100 units to the right gives 50, and from
    // 126 units on it stays at 63.
    Sound::SetHandlePan(&slot->handle, game_sound_pan_track_mask(), clamp((position[0] >> 12) / 2, -64, 63));
}

}  // namespace

namespace Sound {

SoundSlot* AllocSlot(const fx32* position, u32 kind, u32 id, u32 type, u32 priority) {
    (void)kind;
    SoundEntryState& s = sound_entry_state();
    const u32 d = SoundDistance(position);
    const u32 limit = (id == 75 || id == 76) ? 900 : s.soundFar;
    if (d > limit) return nullptr;
    SoundSlot* slots = type == 2 ? s.type2Slots : s.type9Slots;
    const int count = type == 2 ? 2 : static_cast<int>(s.type9Count > 6 ? 6 : s.type9Count);
    for (int i = count - 1; i >= 0; --i) {
        if (!slots[i].handle.player) {
            slots[i].distance = d;
            return &slots[i];
        }
    }
    SoundSlot* victim = nullptr;
    // Each of these slots has a player, because the loop above returned at the first empty one, so
    // priorities are read without a null test. The victim ends up as the lowest priority and,
    // among equals, the one that started farthest away.
    for (int i = 0; i < count; ++i) {
        SndPlayerObject* p = slots[i].handle.player.get();
        if (!victim) {
            victim = &slots[i];
            continue;
        }
        SndPlayerObject* v = victim->handle.player.get();
        if (p->priority < v->priority || (p->priority == v->priority && slots[i].distance > victim->distance))
            victim = &slots[i];
    }
    if (!victim) return nullptr;
    const u32 vp = victim->handle.player->priority;
    // At equal priority the nearer sound wins and a tie goes to the new one: a sound at 300
    // replaces a victim at 300 or more, but not one at 299.
    if (!(vp < priority || (vp == priority && victim->distance >= d))) return nullptr;
    StopHandle(&victim->handle, 1);
    // The link is cut on both sides, so the old player no longer points at a handle that is about
    // to carry another sound.
    if (SndPlayerObject* p = victim->handle.player.get()) p->handle = nullptr;
    victim->handle.player = nullptr;
    victim->distance = d;
    return victim;
}

const u8* LookupEntry(u32 kind, u32 id) { return SndArc_GetSeqEntry(static_cast<s32>(kind), static_cast<s32>(id)); }

// Returns 1 once a slot was found or IsAudible passed; the outcome of StartOnHandle does not
// change it.
s32 PlayBody(u32 kind, u32 id, const fx32* position) {
    const u8* fields = LookupEntry(kind, id);
    if (!fields) return 0;
    const SndSeqArcEntry entry = snd_seq_entry_read(fields);
    const u32 type = entry.group;
    if (type == 2 || type == 9) {
        SoundSlot* slot = AllocSlot(position, kind, id, type, entry.player_priority);
        if (!slot) return 0;
        StartOnHandle(&slot->handle, kind, id);
        slot_volume(slot, kind, id, position);
        return 1;
    }
    if (!IsAudible(position, kind, id)) return 0;
    SndHandle* effect = &sound_entry_state().effect;
    StartOnHandle(effect, kind, id);
    ApplyLinearVolume(effect, position);
    return 1;
}

}  // namespace Sound

// Counts over the whole arrays, so after type9Count drops from 6 to 4 the used count can still
// include the last two slots.
SoundSlotCensus sound_slot_census() {
    const SoundEntryState& s = sound_entry_state();
    SoundSlotCensus c{0, 0, static_cast<int>(s.type9Count)};
    for (const SoundSlot& slot : s.type2Slots) c.type2_used += slot.handle.player ? 1 : 0;
    for (const SoundSlot& slot : s.type9Slots) c.type9_used += slot.handle.player ? 1 : 0;
    return c;
}

// Sounds of the interface and the system, played on the shared effect handle.
namespace Sound {
void PlayOnSystemHandle(u32 kind, u32 id) { StartOnHandle(&sound_entry_state().effect, kind, id); }
}  // namespace Sound

// An interface sound: a sound of the second bank on the shared effect handle (the scenes' cursor
// and choice sounds, the Player's hints and prompts).
void interface_sound(u32 id) { Sound::PlayBank2(id); }
