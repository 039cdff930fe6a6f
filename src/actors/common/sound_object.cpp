/*
 * Changes the music volume for a limited time and then restores it. InitResources copies the
 * record chosen by param into the actor, and other actors may then overwrite the tune, volume or
 * duration. Each Behavior runs the cue routine for param, which advances the counter and returns
 * non-zero once the music is back; the object then removes itself. It also gives up early when the
 * current music is no longer its own or has gone silent.
 */
#include "src/actors/common/sound_object.h"

#include <cstdio>

#include "hosting/romdata/game_data.h"
#include "platform/fatal.h"
#include "src/actors/common/star_services.h"
#include "src/player/player_services.h"
#include "src/sound/event_music.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr s32 kFull = 127;
// 0x7F000 is 127.0, so the full rate crosses the whole volume range in one step, while the other
// two take about 15 and 10.
constexpr fx32 kFullRate = 0x7F000, kRestoreRate = 34679, kHoldRestoreRate = 52019;
constexpr s32 kJingle = 41, kEventTune = 33;
constexpr u16 kJingleFrames = 24, kEventFrames = 105;

MusicState& music_state() { return sound_entry_state().music_; }

// Id 31 is not in the set, though its neighbours are; the cue tunes 33 and 41 are.
bool is_event_music(s32 id) {
    return (id >= 25 && id <= 30) || (id >= 32 && id <= 34) || id == 41 || id == 42 || id == 79 || id == 80;
}

// Ducks to the target until 15 frames before the duration, then back.
u32 duck(daSoundObj_c* c) {
    const s32 target = c->volumeTarget;
    // A duration of 60 ducks for 45 frames and leaves 15 for the return, about what kRestoreRate
    // needs from silence to full. A duration of 15 or less goes straight to the return.
    if (c->counter + 15 < c->duration) {
        ++c->counter;
        Sound::SetMusicFadeTarget(target, fx32(kFull - target) << 12);
        return 0;
    }
    return Sound::SetMusicFadeTarget(kFull, kRestoreRate);
}

// Fades to the target and holds it for the duration, then back.
u32 fade_and_hold(daSoundObj_c* c) {
    const s32 target = c->volumeTarget;
    if (c->counter < c->duration) {
        ++c->counter;
        // The rate is a fifth of the gap: target 27 gives 20.0 a frame, so full volume comes down
        // in five.
        if (Sound::SetMusicFadeTarget(target, (fx32(kFull - target) << 12) / 5) && c->duration == 0) c->duration = 1;
        return 0;
    }
    // With the duration at 0 the test above stays false, even after Behavior copies the duration
    // into the counter.
    c->duration = 0;
    return Sound::SetMusicFadeTarget(kFull, kHoldRestoreRate);
}

u32 event_fade_in(daSoundObj_c* c) { return Sound::FadeInEventMusic(0, &c->counter); }
u32 jingle(daSoundObj_c* c) { return LightBeam_JingleStep(&c->counter); }
u32 event_tune(daSoundObj_c* c) {
    if (c->counter < kEventFrames) {
        // 0x6B000 is 107.0, the whole gap between 127 and 20, so the change takes a single step.
        Sound::FadeMusicTo(kEventTune, 20, kFull, 0x6B000, 0);
        ++c->counter;
        return 0;
    }
    return Sound::FadeMusicTo(kEventTune, kFull, 0, kRestoreRate, 0);
}

StateEntry* const kEntries[kSoundObjectCells] = {state_forward<&event_fade_in>, state_forward<&jingle>,
                                                 state_forward<&event_tune>,    state_forward<&duck>,
                                                 state_forward<&fade_and_hold>, state_forward<&duck>,
                                                 state_forward<&duck>};

void remove(daSoundObj_c* c) {
    // A cue cut short may leave the music ducked, so the volume returns in one step, except while
    // music 34 is current.
    if (music_state().musicCurrentId != 34) Sound::SetMusicFadeTarget(kFull, kFullRate);
    c->MarkForDestruction();
}

}  // namespace

SoundObjectRecords sound_object_records() {
    const DataTable<const SoundObjectRecord> t = data_table<const SoundObjectRecord>("sound_object.records");
    return {t.rows, t.count};
}

void sound_object_cell_seat(StateTable<StateMemberFn>& table) {
    state_seat_image_or_host<"sound_object.cells", "sound_object.cell_rom_words">(
        {"FATAL: SoundObject cell %d: the sinit left %08x/%d, the ROM's own records say %08x/0 -- WRONG BYTES\n"}, table,
        kEntries);
}

// The caller owns the counter: it must start at 0 and be kept between calls until the result is
// non-zero.
u32 LightBeam_JingleStep(u16* frames) {
    if (*frames <= kJingleFrames) {
        Sound::FadeMusicTo(kJingle, 20, kFull, 0x6B000, 0);
        ++*frames;
        return 0;
    }
    return Sound::FadeMusicTo(kJingle, kFull, 0, kRestoreRate, 0);
}

s32 daSoundObj_c::InitResources() {
    daSoundObj_c_row::states::run();
    // Eight records are accepted but only seven cells exist, so an object with parameter 7 can be
    // created and is then removed by its first Behavior.
    if (param >= kSoundObjectRecords) return 0;
    const SoundObjectRecords t = sound_object_records();
    if (!t.rows || param >= t.count) {
        std::fprintf(stderr, "[sound object] param %u has no record (the table holds %u) -- not created\n", param,
                     t.rows ? t.count : 0);
        return 0;
    }
    const SoundObjectRecord& r = t.rows[param];
    music = r.music;
    volumeTarget = r.volumeTarget;
    duration = r.duration;
    playFlag = r.playFlag;
    // Older cues would go on setting the fade target every frame, so they are removed before the
    // volume is restored.
    if (is_event_music(music_state().musicCurrentId)) {
        for (dActor_c* a = FindWithActorId(kProfileSoundObject, nullptr); a; a = FindWithActorId(kProfileSoundObject, a))
            if (a != this) a->MarkForDestruction();
        Sound::SetMusicFadeTarget(kFull, kFullRate);
    }
    area = -1;
    counter = 0;
    return 1;
}

u32 daSoundObj_c::RunCell(u32 cell) {
    return cell < kSoundObjectCells ? u32(daSoundObj_c_row::states::RunRow(this, cell, StateHalf::only)) : 1;
}

s32 daSoundObj_c::Behavior() {
    const u32 cell = param;
    const u32 ended = RunCell(cell);
    const MusicState& m = music_state();
    // The 128 is a raw fixed-point value, 1/32 of one volume step, so it means silence. Silence
    // does not count until the counter has passed 10.
    if (ended || m.musicCurrentId != music || (counter > 10 && m.musicVolume < 128)) {
        remove(this);
        return 1;
    }
    // Volume below the cue's own target sends the duck and hold routines to their return at once
    // by filling the counter. Target 40 makes the limit 163840. Cell 6 is exempt, though it shares
    // the duck routine with cells 3 and 5.
    if (cell != 6 && m.musicVolume < (volumeTarget << 12)) counter = duration;
    return 1;
}

s32 sound_object_behavior(daSoundObj_c* c) {
    if (c->param >= kSoundObjectCells) {
        std::fprintf(stderr, "SOUND_OBJECT: param %d has no dispatch cell (table is 0..6) -- destroying the emitter\n",
                     int(c->param));
        c->MarkForDestruction();
        return 1;
    }
    return c->Behavior();
}


// What the star and the player tell a sound object: the tune and the volume
// meanwhile, and how long it lives.
void sound_object_set_music(dActor_c* object, s32 tune, s32 volume) {
    // The profile check must precede the downcast. InitResources would overwrite these values, so
    // the call belongs after it; a tune that is not the current music gets the object removed by
    // its next Behavior.
    if (!object || object->profileId != kProfileSoundObject) return;
    auto* c = static_cast<daSoundObj_c*>(object);
    c->music = tune;
    c->volumeTarget = volume;
}
// What a player's fanfare tells the object it spawned: the tune and the
// volume meanwhile.
void sound_object_set(dActor_c* object, u32 sound, u32 value) { sound_object_set_music(object, s32(sound), s32(value)); }
// Told to stop (a star's jingle): sound_object_play_byte.cpp.
void sound_object_life_set(dActor_c* object, u16 frames) {
    if (!object || object->profileId != kProfileSoundObject) return;
    static_cast<daSoundObj_c*>(object)->duration = frames;
}

// A star's jingle told to stop: the sound object's play byte is cleared, so its
// cue gives the music back.
void sound_object_stop(dActor_c* object) {
    if (!object || object->profileId != kProfileSoundObject) return;
    static_cast<daSoundObj_c*>(object)->playFlag = 0;
}
