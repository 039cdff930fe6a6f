// The course music row applied at every level boot (each level's three-byte
// sound row of the game data), and the main engine's layer seat with the
// versus countdown.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/level/course_hooks.h"
#include "hal/level/level_boot.h"
#include "hal/level/level_services.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/entries/entries_services.h"
#include "host/settings/env_switch.h"
#include "hosting/romdata/game_data.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage.h"

namespace {
// A level's sound row: byte 1 the sound bank, byte 2 the layer-1 track.
struct SoundRow {
    u8 unread;
    u8 bank;
    s8 track;  // negative: none
};
// The game data is read directly as an array of these rows, so padding or an added field would
// shift every row after the first.
static_assert(sizeof(SoundRow) == 3);

// The level being left. It stays -1 until course_set_from_level is called, so the first boot has
// no real level to compare with.
int g_previous_level = -1;
// The host's record of the layer-1 song, -1 for none. Setting it starts no music.
int g_music_track = -1;
}  // namespace

CourseSoundRow course_sound_row(int level) {
    const DataTable<const SoundRow> rows = data_table<const SoundRow>("level.sound_rows");
    // A level outside the table gets bank 0 and track -1, which course_music_apply treats as
    // having no layer-1 song.
    if (level < 0 || static_cast<u32>(level) >= rows.count) return {0, -1};
    return {rows[static_cast<u32>(level)].bank, rows[static_cast<u32>(level)].track};
}

void course_set_from_level(int level) { g_previous_level = level; }
int course_music_track() { return g_music_track; }
void course_music_track_set(int track) { g_music_track = track; }

void course_music_apply(int level) {
    // The row loads the level's sound data and starts its music: the sound
    // side (the archive opened, seated and its blocks loaded) comes up first
    // when nothing has asked for a sound before the level's boot.
    sound_init_hosted();
    const LevelWords& w = game_level_words();
    const CourseSoundRow row = course_sound_row(level);
    int group = 0;
    int bank = row.bank;
    bool arena = false;
    // In act 2 the listed levels take a fixed group and bank 0x36: level 29 gets group 46. An
    // unlisted level clears the flag again and keeps its row's bank, with its group from
    // GetLevelSequence.
    if (w.current_act == 2) {
        arena = true;
        switch (level) {
        case 1:
        case 51: group = 43; break;
        case 29: group = 46; break;
        case 42: group = 44; break;
        case 43: group = 45; break;
        default: arena = false;
        }
        if (arena) bank = 0x36;
    }
    if (!arena) group = GetLevelSequence(level, 0);
    // Commands queued so far are drained before the new group and bank are asked for; the drain at
    // the end does the same for what this function queues.
    snd_queue_drain();
    Sound::StartSequenceWithBank(group, static_cast<u32>(bank));

    int track = row.track;
    // The override replaces the track number only. The reasons below can still hold the song back,
    // and a negative number means no song.
    if (const char* m = env_get("VORNAX_COURSE_MUSIC")) {
        track = static_cast<int>(std::strtol(m, nullptr, 10));
        std::fprintf(stderr, "[course] VORNAX_COURSE_MUSIC=%d overrides the row\n", track);
    }
    // Doubles as the decision: the first reason that applies sets the text and blocks the start,
    // and null after the chain means the song may start. A track of 5 between two castle rooms is
    // therefore not started.
    const char* label = nullptr;
    if (w.versus_mode == 1)
        label = "VS: the ROM does not read this column";
    else if (cutscene_running_word() != 0)
        label = "a cutscene script is running: no call";
    else if (IsCastleIndoorLevel(g_previous_level) && IsCastleIndoorLevel(level))
        label = "castle room to castle room: no call, the song carries on";
    else if (IsTwinSizeLevel(g_previous_level) && IsTwinSizeLevel(level))
        label = "Dede-Zavi Roroze outside to outside: no call, the song carries on";
    else if (level == 2 && !(*save_record_view().flag_word & (1u << 9)))
        label = "first castle entry: no call, the welcome message starts it";
    const bool start = !label && track >= 0;
    if (!label) label = track >= 0 ? "start" : "no layer-1 track";
    // Versus mode clears the record and a start replaces it. In the other cases it is left alone,
    // since the song of the previous level may be carrying on.
    if (w.versus_mode == 1)
        g_music_track = -1;
    else if (start)
        g_music_track = track;
    std::fprintf(stderr,
                 "[course] sublevel %d sound row: group=%d bank=0x%02x bgm=%d (%s) [%s branch, star=%d, from sublevel %d]\n",
                 level, group, bank, track, label, arena ? "VS arena" : "adventure table", w.current_act,
                 g_previous_level);
    if (start) Sound::LoadAndSetMusic_Layer1(track);
    snd_queue_drain();
}

void hud_layer_seat(int level) {
    course_music_apply(level);
    const LevelWords& w = game_level_words();
    if (w.versus_mode == 1) {
        vs_countdown_arm(3, 40);
        std::fprintf(stderr, "[vsgo] VS countdown armed: %d counts of %d frames, step %d\n", 3, 40,
                     static_cast<int>(game_frame_step_word()));
    } else {
        // Arming with zeros clears any countdown left over from an earlier versus match.
        vs_countdown_arm(0, 0);
    }
    // unset: every mode; "off": never; "vs": only in a versus match.
    static const int mode = [] {
        // Read once per process; text other than "off" or "vs" counts as unset.
        const char* v = env_get("VORNAX_HUD_LAYER_SEAT");
        if (!v) return 0;
        if (std::strcmp(v, "off") == 0) return 1;
        if (std::strcmp(v, "vs") == 0) return 2;
        return 0;
    }();
    // Tested after the music and the countdown, so the switch affects nothing but the layer setup
    // below.
    if (mode == 1 || (mode == 2 && w.versus_mode != 1)) return;
    game_display_layer_mask_set(0, 0x11);
    // The register is read first so that its other bits survive; only bit 3 is added.
    io_write(0x04000000, io_read(0x04000000, 4) | 0x8, 4);
    // The low two bits hold the priority and are replaced, not added to: 0x1f03 becomes 0x1f02.
    io_write(0x04000008, (io_read(0x04000008, 2) & ~0x3u) | 2, 2);
    std::fprintf(stderr,
                 "[vshud] engine A layer mask seated: data_0209d45c = 0x11 (BG0 + OBJ), DISPCNT bit 3 (BG0 is the 3D layer) and BG0CNT priority 2 (Stage::InitResources:330's own value, which is what lets a priority-1 HUD sprite draw over the arena). %s\n",
                 mode == 2 ? "VS only (VORNAX_HUD_LAYER_SEAT=vs)"
                           : "unconditional: every mode (default; VORNAX_HUD_LAYER_SEAT=off/vs to change)");
}
