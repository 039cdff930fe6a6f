// The host's course hooks: health, lives, coins and exits in the game's
// globals, stars, the music after a snapshot restore, looping sounds and the
// tag mode's countdown.
#include "hal/level/course_hooks.h"

#include <cstdio>

#include "hal/level/level_boot.h"
#include "hal/level/level_services.h"
#include "hal/sdat/playback/mixer.h"
#include "hal/sdat/snd_command.h"
#include "hal/sdat/sseq.h"
#include "hal/sdat/sound.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"
#include "src/hud/hud.h"
#include "src/hud/hud_words.h"
#include "src/player/player.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/scenes/file_select.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"
#include "src/versus/vs_tag.h"

namespace {

// Health is 8.8 fixed point: 2176 is 8 * 256 + 128, or 8.5, which units() reads as 8. A drain of
// up to 128 from full therefore doesn't change the whole-unit count.
constexpr s16 kFullHealth = 2176;
// Event bit numbers. Collecting a star sets both, and course_respawn_health clears the first to
// release the health meter.
constexpr int kHealthMeterHold = 29, kStarThisVisit = 30;
constexpr u32 kStarSound = 45;
constexpr int kLastLevel = 51;
// fx32 has 12 fraction bits, so 8 * 4096 is 8.0.
constexpr fx32 kHurtFrom = 8 * 4096, kHurtKnockBack = 8 * 4096;
constexpr u32 kLoopKind = 3;
// The countdown: its first frame, the frames its digits change, the end of
// its lock, its sounds and the song that starts the match.
constexpr int kCountFrom = 90, kShow2 = 150, kShow1 = 195, kStart = 240, kUnlock = 270;
constexpr u16 kCountLock = 40;
constexpr u32 kCountSound = 43, kGoSound = 42;
constexpr s32 kMatchSong = 77;

// The pending exit copied by value, so that a snapshot keeps its numbers while the game's own
// words move on.
struct ExitTriple {
    s8 level;
    u8 entrance;
    u8 reason;
};
ExitTriple exit_now() {
    const LevelWords& w = game_level_words();
    return {w.pending_level, w.pending_entrance, w.pending_reason};
}
// A level of -1 means no level is pending, so a comparison made before the first snapshot is
// against "no exit asked for".
ExitTriple g_exit_snapshot{-1, 0, 0};
// -1 matches no digit, so the first digit of a countdown counts as a change. A countdown ends on
// 0, so a later one that begins at 3 is a change as well.
int g_last_digit = -1;

// Null when the game has no actor for the local player; callers test the result before they use
// it.
Player* local_player() { return static_cast<Player*>(game_player_actor(GetLocalPlayerIndex())); }
// The shift rounds down: 255 reads as 0 and -1 as -1, so a result of 0 can still hide a fraction
// of a unit.
s32 units(s16 health) { return health >> 8; }
// A player without a health word reads as 0, the same as one with less than a whole unit left.
s32 health_units(int player_no) {
    const s16* h = game_player_health(player_no);
    return h ? units(*h) : 0;
}
const char* dead_state_text(const Player* p) {
    if (p->IsInState(ST_DEAD_HIT)) return "DEAD (data_ov002_0211010c)";
    if (p->IsInState(ST_DEAD_PIT)) return "DEAD-WATER (data_ov002_02110124)";
    return "alive";
}

}  // namespace

// Call this before the event under test; course_exit_changed compares the game's exit words with
// what was stored here.
void course_snapshot_exit() { g_exit_snapshot = exit_now(); }

bool course_exit_changed() {
    const ExitTriple e = exit_now();
    // One differing field is enough. A new request that happens to carry the same three values as
    // the snapshot is not seen as a change.
    return e.level != g_exit_snapshot.level || e.entrance != g_exit_snapshot.entrance ||
           e.reason != g_exit_snapshot.reason;
}

s8 course_next_level() { return game_level_words().pending_level; }

s32 course_can_hurt(void* player) { return player && static_cast<Player*>(player)->CanBeHurt() ? 1 : 0; }

s32 course_coins() {
    const s32* coins = player_coin_count(GetLocalPlayerIndex());
    return coins ? *coins : 0;
}

s32 course_local_hp() { return health_units(GetLocalPlayerIndex()); }

// The number the HUD is showing, kept apart from the health word that course_local_hp reads, so
// the two can be compared.
s32 course_hud_hp() { return hud_words().displayedHealth; }

s32 course_drain_health(void* player, s32 amount) {
    // The amount is in 8.8, so 256 is one whole unit: 2176 becomes 1920, which reads as 7. A
    // negative amount adds health. A null player or a missing health word changes nothing.
    if (player)
        if (s16* h = game_player_health(static_cast<Player*>(player)->mPlayerNo)) *h = s16(*h - amount);
    // The local player's health is returned even when another player was drained.
    return course_local_hp();
}

s32 course_hurt(void* player, int kind) {
    if (!player) return 0;
    Player* p = static_cast<Player*>(player);
    // Read before the hit, because Hurt can change the health word and the log needs both values.
    const s32 before = health_units(p->mPlayerNo);
    // The hit is placed 8.0 along +x from the player at the same height, which gives Hurt a source
    // position that differs from the player's own.
    const Vec3 from{p->position.x + kHurtFrom, p->position.y, p->position.z};
    const s32 result = p->Hurt(&from, u32(kind), kHurtKnockBack, 0, 0, 0);
    std::fprintf(stderr, "[hurt] kind=%d -> Hurt returned %d, hp %d -> %d, step=%u, state=%s\n", kind, result, before,
                 health_units(p->mPlayerNo), unsigned(p->mStep), dead_state_text(p));
    return result;
}

// The states are tested in the same order as in dead_state_text, so the code returned here and the
// logged text agree. A null player gives 0, the same as a living one.
int course_dead_state(void* player) {
    const Player* p = static_cast<const Player*>(player);
    if (!p) return 0;
    if (p->IsInState(ST_DEAD_HIT)) return 1;
    if (p->IsInState(ST_DEAD_PIT)) return 2;
    return 0;
}

void course_kill_player() {
    // Read before the exit routine runs, so the log shows the lives as they stood at the moment of
    // death.
    const int lives = pending_level().lives;
    ExitLevelAfterDeath();
    const ExitTriple e = exit_now();
    std::fprintf(stderr, "[death] KillPlayer: lives %d -> next sublevel %d entrance %d, reason %d, exit wipe 4 armed\n",
                 lives, e.level, e.entrance, e.reason);
}

void course_respawn_health() {
    // Without a health word the refill is skipped, but the meter bit below is still cleared.
    if (s16* h = game_player_health(GetLocalPlayerIndex())) *h = kFullHealth;
    ClearEventBit(kHealthMeterHold);
    std::fprintf(stderr, "[respawn] health restored to %d, health meter released\n", course_local_hp());
}

void course_seat_player_globals() {
    static bool seated;
    if (seated) return;
    // The flag is set for the whole process: a later call returns above, before ResetPlayerStats
    // could wipe stats earned in play.
    seated = true;
    ResetPlayerStats();
    const s8* swap = game_queued_swap();
    std::fprintf(stderr, "[course] player globals: hp=%d/%d lives=%d queued-swap=%d\n", health_units(0),
                 units(kFullHealth), pending_level().lives, swap ? *swap : -1);
}

void course_give_coins(void* giver, void* player, int count, int kind) {
    if (!giver || !player) return;
    dActor_c::SpawnRewardAbove(static_cast<dActor_c*>(giver), static_cast<Player*>(player), count, u32(kind));
}

int course_collect_star(int star) {
    // The bit is tested before anything is written, so a second star in the same visit leaves the
    // save, the sound and the exit untouched.
    if (TestGlobalFlagBit(kStarThisVisit)) {
        std::fprintf(stderr, "[star] already collected this session -- ignored\n");
        return 0;
    }
    const int level = game_level_words().current_level;
    // This must be read before SetStarCollectedInLevel below; afterwards the star would count as
    // already owned and the message flag would never be raised for a new one.
    const bool had = SaveData::IsStarCollectedInLevel(level, star) != 0;
    SetEventBit(kStarThisVisit);
    SetEventBit(kHealthMeterHold);
    game_star_message_flag_set(!had);
    SaveData::SetStarCollectedInLevel(level, star);
    Sound::PlayBank2(kStarSound);
    std::fprintf(stderr, "[star] collected star %d in sublevel %d (%s), total now %d\n", star, level,
                 had ? "already had it" : "", int(NumStars()));
    // The exit comes after the star is in the save and the flags are set. The exit words are read
    // back only after this call, because it is what fills them in.
    ExitLevelAfterStar();
    const ExitTriple e = exit_now();
    std::fprintf(stderr, "[star] course clear: ExitLevel -> next sublevel %d entrance %d, reason %d, wipe for character %d\n",
                 e.level, e.entrance, e.reason, game_current_character_byte());
    return 1;
}

void course_restore_music() {
    const LevelWords& w = game_level_words();
    const int level = w.current_level;
    // Levels 0 to 51 are accepted. Versus mode is left out because its match song doesn't come
    // from the level's row.
    if (level < 0 || level > kLastLevel || w.versus_mode == 1) return;
    const s32 base = course_sound_row(level).track;
    MusicState& m = sound_entry_state().music_;
    // The snapshot's song id is kept aside and replaced by -1, so the base song is loaded with no
    // current song on record instead of the restored id.
    const s32 song = m.levelMusicId;
    m.levelMusicId = -1;
    Sound::LoadAndSetMusic_Layer1(base);
    // With base 10 and snapshot song 12, song 10 is loaded and 12 is then set over it. With base
    // 10 and song -1, the layer is stopped again. When both are equal, the load above was enough.
    if (base != song) {
        if (song < 0) Sound::StopMusic(0);
        else Sound::SetPlayerMusic(GetLocalPlayerIndex(), song);
    }
    // The song was started afresh above, so a snapshot taken on the pause screen needs its
    // sequence paused again, or it would play behind the menu. The player can be null when no song
    // is seated.
    if (const u8 pause = stage_words().pauseState; pause != 0) {
        if (SndPlayerObject* player = sound_entry_state().music.player.get()) SndCmd_PauseSeq(player->player_number, 1);
        std::fprintf(stderr, "[course] restore: the snapshot is on the pause screen (state %d): the song is paused with it\n",
                     int(pause));
    }
    // The host's own record takes the snapshot's song, not the base, so later reports name the
    // song that belongs to the restored state.
    course_music_track_set(song);
    const char* why = song < 0 ? (song == base ? "no layer-1 track" : "layer 1 was stopped in the snapshot")
                               : (song == base ? "restarted" : "the snapshot's own song over the base");
    std::fprintf(stderr, "[course] restore: sublevel %d, base song %d, song %d (%s)\n", level, base, song, why);
    snd_frame_drain();
}

int course_live_loop_sounds() {
    int live = 0;
    // An entry with a nonzero owner counts as a live loop.
    for (const LoopingSoundEntry& e : sound_entry_state().looping.entries) live += e.owner != 0;
    return live;
}

u32 course_loop_sound(u32 handle, u32 sound) {
    Player* p = local_player();
    // Without a player there is no position to play at, so the caller gets its handle back
    // unchanged and can pass it in again next time.
    if (!p) return handle;
    return Sound::PlayLoopingAt(handle, kLoopKind, sound, &p->cameraPosition.x, 0);
}

int snd_probe_report(const char* label) {
    constexpr int kVoices = 16, kSequencePlayers = 32;
    int voices = 0, players = 0;
    for (int c = 0; c < kVoices; ++c) voices += mixer_chan_active(c) != 0;
    // One bit for each sequence player; the loop below adds up the bits, so 0x05 gives 2.
    const u32 active = sseq_active_players();
    for (int i = 0; i < kSequencePlayers; ++i) players += (active >> i) & 1;
    const SoundEntryState& s = sound_entry_state();
    std::fprintf(stderr,
                 "[snd-probe] %s: %d/16 voices sounding, %d/32 sequence players running, bank=0x%02x group=%d music=%d\n",
                 label ? label : "", voices, players, unsigned(s.music_.soundBank), int(s.loadedGroup),
                 course_music_track());
    if (Player* p = local_player()) {
        int positional = 0;
        // A slot whose handle still holds a player counts as a positional voice; both slot tables
        // are added together.
        for (const SoundSlot& slot : s.type2Slots) positional += slot.handle.player.get() != nullptr;
        for (const SoundSlot& slot : s.type9Slots) positional += slot.handle.player.get() != nullptr;
        const fx32* at = &p->cameraPosition.x;
        std::fprintf(stderr,
                     "[snd-probe]   listener-relative player = (%d, %d, %d) scene, distance %d, limit %d, positional voices %d\n",
                     at[0] >> 12, at[1] >> 12, at[2] >> 12, int(Sound::SoundDistance(at)), int(s.soundFar), positional);
    }
    return voices;
}

void tag_countdown(int frame) {
    // The frame must count up from the start of the match; before frame 90, outside versus mode or
    // with the tag mode unarmed nothing is touched.
    if (game_level_words().versus_mode != 1 || !VsTag_IsArmed() || frame < kCountFrom) return;
    // Frames 90 to 149 show 3, 150 to 194 show 2, 195 to 239 show 1, and from 240 on the digit is
    // 0.
    const int digit = frame < kShow2 ? 3 : frame < kShow1 ? 2 : frame < kStart ? 1 : 0;
    // Armed again on every frame, so the lock is held at 40 instead of running down. It lasts 30
    // frames past the start: frame 269 still passes 40, frame 270 passes 0.
    vs_countdown_arm(digit, frame < kUnlock ? kCountLock : 0);
    // Compared for equality so that each sound plays once; the caller has to pass every frame
    // number, since a skipped one would lose its sound.
    if (frame == kCountFrom || frame == kShow2 || frame == kShow1) Sound::PlayBank2(kCountSound);
    if (frame == kStart) {
        Sound::PlayBank2(kGoSound);
        Sound::LoadAndSetMusic_Layer1(kMatchSong);
        course_music_track_set(kMatchSong);
    }
    // The arming above repeats each frame, but the log line is wanted once per digit. The digit, 0
    // to 3, is also the index into kShown.
    if (digit != g_last_digit) {
        g_last_digit = digit;
        static const char* const kShown[] = {"START (0)", "READY? + 1", "READY? + 2", "READY? + 3"};
        if (!VsTag_IsQuiet()) std::fprintf(stderr, "[garro] COUNTDOWN f%d shows %s\n", frame, kShown[digit]);
    }
    if (frame >= kStart) VsTag_Seed(frame);
}

void tag_countdown_hud() {
    if (!VsTag_DrawsCountdown()) return;
    const StageWords& s = stage_words();
    // Read each frame, so the banner disappears while a message or the pause screen is up and
    // returns when it closes.
    if (s.msgWindowActive || s.pauseState != 0) return;
    Hud::DrawVersusBanner();
}
