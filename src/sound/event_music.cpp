/*
 * Two override slots in the shared music state lay an event track and a boss track over the
 * current music. Setting a slot may start its track on the music handle, and clearing it chooses
 * what plays next from the ids that remain. The fade-in works differently: it goes through
 * FadeMusicTo and the separate event handle, paced by a counter the caller keeps.
 */
#include "src/sound/event_music.h"

#include "hal/sdat/snd_player.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr s32 kNone = -1;
constexpr u32 kFadeInCalls = 75;
constexpr s32 kFadeSequence = 32;

MusicState& music() { return sound_entry_state().music_; }

void start(s32 track) { Sound::StartMusic(&sound_entry_state().music, track); }
void stop() { Sound::StopHandle(&sound_entry_state().music, 0); }

}  // namespace

namespace Sound {

void PlayEventMusic(s32 track) {
    MusicState& m = music();
    m.musicOverrideA = track;
    // With no music at all both ids are -1 and count as equal, so the event track starts then too.
    if (m.musicCurrentId == m.levelMusicId) start(track);
}

void StopEventMusic() {
    MusicState& m = music();
    if (m.musicCurrentId == kNone && m.musicOverrideA == kNone) return;
    m.musicOverrideA = kNone;
    if (m.musicCurrentId == kNone)
        stop();
    else
        start(m.musicCurrentId);
}

void PlayBgm(s32 track) {
    music().musicOverrideB = track;
    start(track);
}

void RestartCourseBgm() {
    MusicState& m = music();
    if (m.musicCurrentId == kNone && m.musicOverrideB == kNone) return;
    m.musicOverrideB = kNone;
    // With current and level music both 5 and event track 9 set, 9 starts; with current music 7
    // over level music 5, 7 starts.
    if (m.musicCurrentId == m.levelMusicId && m.musicOverrideA != kNone)
        start(m.musicOverrideA);
    else if (m.musicCurrentId == kNone || m.levelMusicId == kNone)
        stop();
    else
        start(m.musicCurrentId);
}

u32 FadeInEventMusic(u32, u16* counter) {
    if (*counter < kFadeInCalls) {
        FadeMusicTo(kFadeSequence, 20, 127, 0x6B000, 0);
        ++*counter;
        return 0;
    }
    return FadeMusicTo(kFadeSequence, 127, 0, 34679, 0);
}

void SelectPresetPair0() { SetDistanceRange(0); }
void SelectPresetPair2() { SetDistanceRange(2); }
void SelectPresetPair3() { SetDistanceRange(3); }

}  // namespace Sound
