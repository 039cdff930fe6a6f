// The game-side sound entry points: distance rules, one-shot and looping
// sounds, and the music volume.
#include "src/sound/sound_entries.h"

#include <cstring>

#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/entries/entries_services.h"
#include "hosting/romdata/game_data.h"
#include "src/sound/sound_entries_services.h"
#include "hosting/image_band.h"
#include "hosting/init/init_services.h"

namespace {

// 127 << 12, the top volume in the 12-bit fraction form that the music state uses.
constexpr s32 kFullVolume = 0x7F000;

}  // namespace

// Without a binding the mask is 0, which names no track.
u16 game_sound_pan_track_mask() {
    const u16* mask = data_binding<const u16>("sound.pan_track_mask");
    return mask ? *mask : 0;
}

namespace {

s32 clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

SndPlayerObject* player_of(SndHandle* handle) { return handle ? handle->player.get() : nullptr; }

void send_pan(SndHandle* handle, u32 mask, s32 pan) { Sound::SetHandlePan(handle, mask, pan); }

// The linear pan: (x >> 12) / 2 truncating toward zero, clamped.
s32 linear_pan(const fx32* position) { return clamp((position[0] >> 12) / 2, -64, 63); }

// The base volume of the linear rule at distance d (< SoundFar).
s32 linear_base(u32 d) {
    // The caller must make sure d is below soundFar, as the result would otherwise drop to zero or
    // below. With near 500 and far 1500, d = 1000 gives 500 * 127 / 1000 = 63.
    const SoundEntryState& s = sound_entry_state();
    if (d < s.soundNear) return 127;
    const s64 span = s64{s.soundFar} - s.soundNear;
    return span == 0 ? 0 : static_cast<s32>((s64{s.soundFar} - d) * 127 / span);
}

// The special curves of kind 3 ids 397, 129 and 256..259.
bool special_curve(u32 kind, u32 id) { return kind == 3 && (id == 397 || id == 129 || (id >= 256 && id <= 259)); }
void apply_special(SndHandle* handle, u32 id, const fx32* position) {
    const s64 d = Sound::SoundDistance(position);
    s32 volume, pan;
    u32 mask = game_sound_pan_track_mask();
    if (id == 397) {
        // The volume falls from 127 to a floor of 30, not to silence: d = 260 gives 240 * 97 / 480
        // + 30 = 78.
        volume = d >= 500 ? 30 : d <= 19 ? 127 : static_cast<s32>((500 - d) * 97 / 480 + 30);
        // Shifting by 14 pans by a quarter of the x distance, where the linear rule uses half: x =
        // 100 gives 25. The other special ids shift by 16, a sixteenth.
        pan = clamp(position[0] >> 14, -64, 63);
    } else {
        // Both curves reach 0 at the limit IsAudible sets for the id. For 129, d = 650 gives 550 *
        // 127 / 1100 = 63; for 256 to 259, d = 1618 gives 618 * 127 / 1236 = 63.
        if (id == 129)
            volume = d >= 1201 ? 0 : d <= 100 ? 127 : static_cast<s32>((1200 - d) * 127 / 1100);
        else
            volume = d >= 2236 ? 0 : d <= 999 ? 127 : static_cast<s32>((2236 - d) * 127 / 1236);
        pan = clamp(position[0] >> 16, -64, 63);
        if (id == 259) mask = 1;
    }
    Sound::SetHandleVolume(handle, static_cast<u32>(volume));
    send_pan(handle, mask, pan);
}

// ---- The looping-sound table ----

LoopingSoundEntry* prev_of(LoopingSoundEntry* e) { return static_cast<LoopingSoundEntry*>(e->position[0].get()); }
// Despite the name, position holds list links here: [0] is the previous entry of the bucket and
// [1] the next.
LoopingSoundEntry* next_of(LoopingSoundEntry* e) { return static_cast<LoopingSoundEntry*>(e->position[1].get()); }

// Id 0 stands for "no sound" and also marks free entries, so it is never looked up. The low four
// bits of an id choose its bucket: id 35 is in bucket 3.
LoopingSoundEntry* find(LoopingSoundTable* t, u32 handle_id) {
    if (handle_id == 0) return nullptr;
    for (LoopingSoundEntry* e = t->buckets[handle_id & 15].get(); e; e = next_of(e))
        if (e->owner == handle_id) return e;
    return nullptr;
}

// Must run while owner still holds the id, since a first entry finds its bucket head through it.
// Callers zero owner afterwards.
void unlink(LoopingSoundTable* t, LoopingSoundEntry* e) {
    LoopingSoundEntry* prev = prev_of(e);
    LoopingSoundEntry* next = next_of(e);
    if (prev)
        prev->position[1] = next;
    else
        t->buckets[e->owner & 15] = next;
    if (next) next->position[0] = prev;
    // allocate writes the next link but not the previous one, so a freed entry must not keep an
    // old link here.
    e->position[0] = nullptr;
    e->position[1] = nullptr;
}

// How a looping sound gets its volume and pan at each call: not at all, by the linear rule, by the
// id's own curve where it has one, or by the linear rule scaled with loudness.
enum class Step { None, Linear, Special, Loudness };

void volume_step(Step step, SndHandle* handle, u32 kind, u32 id, const fx32* position, fx32 loudness) {
    switch (step) {
        case Step::None: break;
        case Step::Linear: Sound::ApplyLinearVolume(handle, position); break;
        case Step::Special:
            if (special_curve(kind, id))
                apply_special(handle, id, position);
            else
                Sound::ApplyLinearVolume(handle, position);
            break;
        case Step::Loudness: {
            const u32 d = Sound::SoundDistance(position);
            // Out of range the handle is stopped, but the table entry stays until a sweep finds it
            // not refreshed.
            if (d >= sound_entry_state().soundFar) {
                Sound::StopHandle(handle, 0);
                return;
            }
            const s32 base = linear_base(d);
            const s32 L = loudness >> 12;
            // Loudness scales the base from a floor of 24 up to its full value at 40. With base
            // 100 and loudness 20, 24 + 20 * 103 / 40 = 75, and 100 * 75 / 127 = 59. A negative
            // loudness gives a flat 24 whatever the distance.
            const s32 volume = loudness < 0 ? 24 : L > 40 ? base : base * (24 + L * 103 / 40) / 127;
            Sound::SetHandleVolume(handle, static_cast<u32>(volume));
            send_pan(handle, game_sound_pan_track_mask(), linear_pan(position));
            break;
        }
    }
}

// Takes a free entry, starts the sound, sets its volume and links the entry at the head of its
// bucket. Returns the new id, or 0 when all 64 entries are in use.
u32 allocate(LoopingSoundTable* t, u32 kind, u32 id, s32 stop_fade, Step step, const fx32* position, fx32 loudness) {
    for (int tries = 0; tries < 64; ++tries) {
        LoopingSoundEntry* e = &t->entries[t->cursor & 63];
        if (e->owner == 0) {
            // The counter steps from -1 straight to 1, because id 0 would make the entry look
            // free.
            t->lastId = t->lastId == -1 ? 1 : t->lastId + 1;
            Snd_LoopEntryStart(e, static_cast<u32>(t->lastId), kind, id, static_cast<u16>(stop_fade));
            volume_step(step, &e->handle, kind, id, position, loudness);
            LoopingSoundEntry* head = t->buckets[e->owner & 15].get();
            e->position[1] = head;
            if (head) head->position[0] = e;
            t->buckets[e->owner & 15] = e;
            ++sound_entry_state().births;
            return static_cast<u32>(t->lastId);
        }
        // The cursor moves on past occupied entries and stays on the one just taken, so the next
        // search begins there and steps over it.
        t->cursor = static_cast<u8>((t->cursor + 1) & 63);
    }
    return 0;
}

// Callers keep the returned id and pass it back at each call, starting from 0. A live id is
// refreshed and updated in place; an id that is no longer in the table starts a new sound under a
// new id.
u32 looping(u32 handle_id, u32 kind, u32 id, s32 stop_fade, Step step, const fx32* position, fx32 loudness) {
    LoopingSoundTable* t = &sound_entry_state().looping;
    // An inaudible sound returns 0 without being refreshed, so the next LoopingSound_Refresh may
    // end it. A null position skips the distance check.
    if (position && !Sound::IsAudible(position, kind, id)) return 0;
    if (LoopingSoundEntry* e = find(t, handle_id)) {
        e->refreshed = 1;
        volume_step(step, &e->handle, kind, id, position, loudness);
        return handle_id;
    }
    return allocate(t, kind, id, stop_fade, step, position, loudness);
}

}  // namespace

namespace Sound {

// Works in whole units with height counted double: an offset of x 30, y 20, z 0 sums to 900 + 1600
// = 2500, a distance of 50. Unsigned products make the squares of negative offsets come out right.
u32 SoundDistance(const fx32* position) {
    const u32 x = static_cast<u32>(position[0] >> 12), y = static_cast<u32>(2 * (position[1] >> 12)),
              z = static_cast<u32>(position[2] >> 12);
    return sqrt_unit(u32{x * x + y * y + z * z});
}

// Some ids of kind 3 have a fixed limit that replaces soundFar, whether larger or smaller. The
// limit itself still counts as audible.
bool IsAudible(const fx32* position, u32 kind, u32 id) {
    u32 limit = sound_entry_state().soundFar;
    if (kind == 3) {
        if (id >= 256 && id <= 259) limit = 2236;
        if (id == 397) limit = 500;
        if (id == 129) limit = 1200;
        if (id == 153 || id == 154) limit = 900;
    }
    return SoundDistance(position) <= limit;
}

// An index past 8 or past the table's end leaves the present range in force.
void SetDistanceRange(u32 n) {
    if (n > 8) return;
    const DataTable<const u32[2]> ranges = data_table<const u32[2]>("sound.distance_ranges");
    if (n >= ranges.count) return;
    sound_entry_state().soundNear = ranges[n][0];
    sound_entry_state().soundFar = ranges[n][1];
}
void SetDistanceRange0() { SetDistanceRange(0); }
void SetDistanceRange2() { SetDistanceRange(2); }

void ApplyLinearVolume(SndHandle* handle, const fx32* position) {
    const u32 d = SoundDistance(position);
    // Out of range the handle keeps its last volume and pan; linear_base is not valid from
    // soundFar on.
    if (d >= sound_entry_state().soundFar) return;
    SetHandleVolume(handle, static_cast<u32>(linear_base(d)));
    send_pan(handle, game_sound_pan_track_mask(), linear_pan(position));
}

// Returns 1 when the sound was started and kept. The volume scales as in the loudness step of
// looping sounds, but from a floor of 63: base 127 with loudness 20 gives 63 + 32 = 95.
s32 PlayAtPosition(u32 kind, u32 id, const fx32* position, fx32 loudness) {
    if (!IsAudible(position, kind, id)) return 0;
    SndHandle* h = &sound_entry_state().effect;
    StartOnHandle(h, kind, id);
    const u32 d = SoundDistance(position);
    // IsAudible lets a sound through at exactly soundFar, and some ids well beyond it, where the
    // linear rule has no volume to give; the sound just started is then stopped.
    if (d >= sound_entry_state().soundFar) {
        StopHandle(h, 0);
        return 0;
    }
    const s32 base = linear_base(d);
    const s32 L = loudness >> 12;
    const s32 volume = loudness < 0 ? 63 : L > 40 ? base : base * (63 + L * 64 / 40) / 127;
    SetHandleVolume(h, static_cast<u32>(volume));
    // The value rises with loudness through zero at 40: loudness 0 sends -80 and 50 sends 20.
    // Negative values travel as their low 16 bits.
    Snd_SetTrackParam(h, 3, static_cast<u32>(L * 2 - 80));
    send_pan(h, game_sound_pan_track_mask(), linear_pan(position));
    return 1;
}

void PlayBank0(u32 id, const fx32* position) { Play(0, id, position); }
void PlayCharVoice(u32 slot, u32 id, const fx32* position) {
    // A slot the game's table does not hold has voice base 0.
    const DataTable<const u8> bases = data_table<const u8>("sound.voice_bases");
    Play(1, id + (slot < bases.count ? bases[slot] : 0), position);
}
void PlayBank3(u32 id, const fx32* position) { Play(3, id, position); }
void PlayBank2(u32 id) { PlayOnSystemHandle(2, id); }

u32 PlayLooping(u32 handle_id, u32 kind, u32 id, s32 stop_fade) {
    return looping(handle_id, kind, id, stop_fade, Step::None, nullptr, 0);
}
// Position must not be null in this and the other positioned variants: the distance check would be
// skipped, but the volume step still reads it.
u32 PlayLoopingAt(u32 handle_id, u32 kind, u32 id, const fx32* position, s32 stop_fade) {
    return looping(handle_id, kind, id, stop_fade, Step::Special, position, 0);
}
u32 PlayLoopingVol(u32 handle_id, u32 kind, u32 id, const fx32* position, fx32 loudness, s32 stop_fade) {
    return looping(handle_id, kind, id, stop_fade, Step::Loudness, position, loudness);
}
u32 PlayLoopingWithParam(u32 handle_id, u32 kind, u32 id, u32 track_mask, u32 value, const fx32* position,
                         s32 stop_fade) {
    const u32 result = looping(handle_id, kind, id, stop_fade, Step::Linear, position, 0);
    // looping returns just the id, so the entry is looked up again to reach its handle. The
    // parameter is sent at each call, which lets callers vary it while the sound runs.
    if (result != 0)
        if (LoopingSoundEntry* e = find(&sound_entry_state().looping, result))
            Snd_SetTrackParam(&e->handle, track_mask, value);
    return result;
}

void SetHandleVolume(SndHandle* handle, u32 volume) {
    if (SndPlayerObject* p = player_of(handle)) SndPlayer::SetArcVolume(p, volume);
}

void SetHandlePan(SndHandle* handle, u32 track_mask, s32 pan) {
    // The signed pan is cut to one byte: -64 is sent as 0xC0.
    if (SndPlayerObject* p = player_of(handle))
        SendTrackParam(p->player_number | 1u << 24, track_mask, 9, static_cast<u32>(pan) & 0xFF);
}

void SetHandleFader(SndHandle* handle, s32 volume, s32 frames) {
    SndPlayerObject* p = player_of(handle);
    // A player that is already stopping is left alone and takes no new volume.
    if (!p || p->state == kSndPlayerStopping) return;
    SndHandle::SetVolume(handle, volume, frames);
}

void SetMusicHandleVolume(SndHandle* handle, s32 volume, s32 frames) {
    // Muting acts on the handle alone. musicVolume goes on moving in the state, so the right level
    // returns when the mute ends.
    SetHandleFader(handle, sound_entry_state().music_.muted ? 0 : volume, frames);
}

void StopMusic(s32 frames) {
    // levelMusicId and the override slots keep their values, so what the level asked for is still
    // known after the stop.
    sound_entry_state().music_.musicCurrentId = -1;
    StopHandle(&sound_entry_state().music, frames);
}

// Sets fade targets and reports whether both volumes have arrived; StepMusicVolume and
// StepEventMusicVolume do the moving. Callers repeat the call until it returns 1. A nonzero
// event_volume brings in event track id, and zero fades it out.
u32 FadeMusicTo(s32 id, s32 music_volume, s32 event_volume, fx32 rate, u32 force) {
    MusicState& m = sound_entry_state().music_;
    if (event_volume != 0) {
        if (m.eventMusicId >= 0 && force == 0) {
            // Another event track holds the handle, and without force it is not displaced.
            if (id != m.eventMusicId) return 0;
        } else if (id != m.eventMusicId) {
            m.eventMusicId = id;
            // This value is not shifted by 12 like the target, so the track begins close to
            // silence and climbs from there. The three excepted ids start from whatever
            // eventVolume already holds.
            if (id != 46 && id != 53 && id != 54) m.eventVolume = event_volume;
            StartMusic(&sound_entry_state().eventMusic, id);
        }
    } else if (force == 0) {
        // A fade-out request for a track other than the one playing has nothing to do, so it
        // counts as finished.
        if (m.eventMusicId >= 0 && id != m.eventMusicId) return 1;
        if (m.eventVolume == 0 && music_volume == m.musicVolumeTarget && (music_volume << 12) == m.musicVolume) return 1;
    }
    m.musicVolumeTarget = static_cast<s8>(music_volume);
    m.eventVolumeTarget = static_cast<u8>(event_volume);
    m.musicFadeRate = rate;
    return m.musicVolume == (music_volume << 12) && m.eventVolume == (event_volume << 12) ? 1 : 0;
}

bool IsMusicIdle() {
    const MusicState& m = sound_entry_state().music_;
    return m.duckTimer == 0 && m.musicVolume == (127 << 12) && m.eventVolume == 0;
}

u32 SetMusicFadeTarget(s32 volume, fx32 rate) {
    MusicState& m = sound_entry_state().music_;
    m.musicVolumeTarget = static_cast<s8>(volume);
    m.musicFadeRate = rate;
    return (volume << 12) == m.musicVolume ? 1 : 0;
}

void SetDuckTimer(u16 frames) { sound_entry_state().music_.duckTimer = frames; }

// To be called repeatedly: it works the timer down and, while time remains, keeps asking for music
// at 20 under event track 36. Returns 1 once the timer is at zero.
u32 UpdateMusicDuck() {
    MusicState& m = sound_entry_state().music_;
    if (DecIfAbove0_Short(&m.duckTimer) != 0) FadeMusicTo(36, 20, 127, 87654, 0);
    return m.duckTimer == 0 ? 1 : 0;
}

u32 RestoreMusicAfterDuck() {
    // The way down from 127 to 20 is 107 * 4096 = 438272, about 5 steps at 87654; the way back at
    // 29218 takes about 15.
    if (UpdateMusicDuck() == 1) return FadeMusicTo(36, 127, 0, 29218, 0);
    return 0;
}

void StepMusicVolume() {
    MusicState& m = sound_entry_state().music_;
    // Both step methods use the one musicFadeRate, so a new rate changes the speed of the music
    // and the event track alike.
    ApproachLinear(&m.musicVolume, s32{m.musicVolumeTarget} << 12, m.musicFadeRate);
    SetMusicHandleVolume(&sound_entry_state().music, m.musicVolume >> 12, 0);
}

void StepEventMusicVolume() {
    MusicState& m = sound_entry_state().music_;
    ApproachLinear(&m.eventVolume, s32{m.eventVolumeTarget} << 12, m.musicFadeRate);
    SetHandleFader(&sound_entry_state().eventMusic, m.eventVolume >> 12, 0);
    // Once faded to zero the event track is stopped and its id cleared, which lets a different id
    // start without force.
    if (m.eventVolume == 0 && m.eventMusicId >= 0) {
        m.eventMusicId = -1;
        StopHandle(&sound_entry_state().eventMusic, 0);
    }
}

// Brings the music to full volume at once and drops event music and both override tracks.
// LoadAndSetMusic_Layer1 ends with this, so overrides do not outlive a change of level music.
void ResetMusicVolume() {
    MusicState& m = sound_entry_state().music_;
    m.musicVolume = kFullVolume;
    m.musicVolumeTarget = 127;
    // A rate of the full range lets a later fade that sets no rate of its own finish in one step.
    m.musicFadeRate = kFullVolume;
    if (m.eventMusicId >= 0) {
        m.eventMusicId = -1;
        StopHandle(&sound_entry_state().eventMusic, 0);
    }
    m.musicOverrideB = m.musicOverrideA = -1;
    m.eventVolume = 0;
    m.eventVolumeTarget = 0;
    m.spare = 255;
}

void InitSharedHandles(SdatArchive* archive) {
    SoundEntryState& s = sound_entry_state();
    s.effect = {};
    s.music = {};
    s.eventMusic = {};
    s.archive = p32_narrow(archive);
    for (SoundSlot& slot : s.type2Slots) slot = {};
    for (SoundSlot& slot : s.type9Slots) slot = {};
    // A count that is already set is kept; 6 is the value for a state that is still zero.
    if (s.type9Count == 0) s.type9Count = 6;
    SetDistanceRange(0);
}

u32 AudibleDistance(const fx32* position) { return SoundDistance(position); }

}  // namespace Sound

void Snd_SetTrackParam(SndHandle* handle, u32 track_mask, u32 value) {
    if (SndPlayerObject* p = player_of(handle)) Sound::SendTrackParam(p->player_number | 2u << 24, track_mask, 12, value & 0xFFFF);
}

SndHandle* sound_music_handle() { return &sound_entry_state().music; }
u32 sound_distance_limit() { return sound_entry_state().soundFar; }
LoopingSoundTable* looping_sound_table() { return &sound_entry_state().looping; }

// Ends the loops nobody asked for since the last sweep. A refreshed entry loses its mark and
// survives this pass, so its caller must play it again before the next one.
void LoopingSound_Refresh(LoopingSoundTable* t) {
    if (!t) return;
    for (int i = 0; i < 64; ++i) {
        LoopingSoundEntry* e = &t->entries[i];
        if (e->owner == 0) continue;
        if (e->refreshed == 1) {
            e->refreshed = 0;
            continue;
        }
        unlink(t, e);
        Sound::StopHandle(&e->handle, static_cast<s16>(e->fade_frames));
        e->owner = 0;
        // Pointing the cursor at the freed entry lets the next allocate find it at its first try.
        t->cursor = static_cast<u8>(i);
    }
}

// Stops all entries, refreshed or not, each with its own fade length.
void LoopingSound_StopAll(LoopingSoundTable* t) {
    if (!t) return;
    for (int i = 0; i < 64; ++i) {
        LoopingSoundEntry* e = &t->entries[i];
        if (e->owner == 0) continue;
        e->refreshed = 0;
        unlink(t, e);
        Sound::StopHandle(&e->handle, static_cast<s16>(e->fade_frames));
        e->owner = 0;
        t->cursor = static_cast<u8>(i);
    }
}

// Wipes the records and the id counter, so the next sound gets id 1 again. Stopping the handles is
// the work of LoopingSound_StopAll.
void LoopingSound_Clear(LoopingSoundTable* t) {
    if (!t) return;
    std::memset(t, 0, sizeof *t);
}

// live minus refreshed is the number of sounds that a sweep at this moment would end. births
// counts the loops started so far and is reported even for a null table.
LoopingSoundCensus looping_sound_census(const LoopingSoundTable* t) {
    LoopingSoundCensus c{0, 0, sound_entry_state().births};
    if (!t) return c;
    for (const LoopingSoundEntry& e : t->entries) {
        if (e.owner == 0) continue;
        ++c.live;
        c.refreshed += e.refreshed == 1;
    }
    return c;
}

// The sound entry points' state: the shared handles, the distance range, the music state and the
// looping-sound table, in an image band of their own so that a savestate carries them.
namespace {
VX_IMAGE_BAND_OBJECT(SoundEntryState, vornax_band_sound_entries, 1600);
}  // namespace

SoundEntryState& sound_entry_state() { return vornax_band_sound_entries; }

// The cartridge's static initialisers of the looping-sound table: its two head words (the last id
// given and the cursor), then its 64 entries and the 16 bucket heads (64 bytes) after them. The
// table starts empty.
void __sinit_02074d90() {
    LoopingSoundTable& t = sound_entry_state().looping;
    t.lastId = 0;
    t.cursor = 0;
    std::memset(t.pad, 0, sizeof t.pad);
}

// Zero bytes are a valid empty state: owner 0 marks an entry free and a null head ends a bucket's
// list.
void __sinit_02074da8() {
    LoopingSoundTable& t = sound_entry_state().looping;
    std::memset(t.entries, 0, sizeof t.entries);
    std::memset(t.buckets, 0, sizeof t.buckets);
}
