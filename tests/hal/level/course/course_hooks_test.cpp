// The course hooks over the game's own globals and exit routines: a star
// collected once per level visit (the second refused with its line), the tag
// mode's countdown (four lines, sound 43 three times, then sound 42 and song
// 77, the lock word until frame 270, the tagger seeded from frame 240), the
// music seated again after a snapshot restore in each of its cases, the
// player-globals seat once per process, the death exit and the respawn.
// The sound entries the hooks call are recorded (the linker routes them here).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hal/level/course_hooks.h"
#include "hal/level/level_boot.h"
#include "hal/level/level_change.h"
#include "hal/level/level_services.h"
#include "hosting/static_init.h"
#include "platform/env.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_words.h"
#include "src/versus/vs_tag.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/world_cart_environment.h"
#include "test_wraps.h"

namespace {
// What the wrapped sound and wipe entries were called with, in call order. A case clears it by
// assigning an empty value, so each check counts only the calls made since the last reset.
struct SoundCalls {
    std::vector<u32> bank2;
    std::vector<s32> layer1;
    std::vector<s32> stops;
    std::vector<std::pair<s32, s32>> player_songs;
    int drains = 0;
    std::vector<int> wipes;
};
SoundCalls g_sound;
// The game data's course of each level and sound row of each level (byte 2
// the layer-1 track: every level's the base song).
u8 g_course_of_level[52];
// Bound into the game data by address rather than copied: the sound row case writes bytes after
// SetUp has bound the table and reads them back through the hooks. The bytes are unsigned, so a
// track of -1 is stored as 255 and must come back as -1.
u8 g_sound_rows[52][3];
// Writes the same track into byte 2 of all 52 rows, so a case need not care which level it stands
// on. Bytes 0 and 1 are left as they are.
void set_base_song(s8 song) {
    for (auto& row : g_sound_rows) row[2] = u8(song);
}
}  // namespace

// The sound drain below goes on to its own body, which starts the sound from
// a cartridge mounted before the first case.
namespace {
// Nothing reads the pointer. Its initialiser runs during static initialisation, before main starts
// the cases, and that is all it is here for.
[[maybe_unused]] ::testing::Environment* const g_world_cart = world_cart_before_the_cases();
}  // namespace

// The sound entries and the sound drain, noted on their way to their own
// bodies (their mangled names with the linker's prefix).
extern "C" {
void REAL_Sound_PlayBank2(u32 id);
// Each wrapper notes the call first and then hands it on under the REAL name, so the game's own
// sound state changes as it would without the recording. Calling the plain name here would be
// routed back to the wrapper and never end.
void WRAP_Sound_PlayBank2(u32 id) {
    g_sound.bank2.push_back(id);
    REAL_Sound_PlayBank2(id);
}
void REAL_Sound_LoadAndSetMusic_Layer1(s32 id);
void WRAP_Sound_LoadAndSetMusic_Layer1(s32 id) {
    g_sound.layer1.push_back(id);
    REAL_Sound_LoadAndSetMusic_Layer1(id);
}
void REAL_Sound_StopMusic(s32 frames);
void WRAP_Sound_StopMusic(s32 frames) {
    g_sound.stops.push_back(frames);
    REAL_Sound_StopMusic(frames);
}
void REAL_Sound_SetPlayerMusic(s32 slot, s32 id);
void WRAP_Sound_SetPlayerMusic(s32 slot, s32 id) {
    g_sound.player_songs.push_back({slot, id});
    REAL_Sound_SetPlayerMusic(slot, id);
}
void REAL_snd_frame_drain();
// The drain takes no argument, so only the number of calls is kept. The restore cases rely on it
// to show that the queue is drained within the call and not left for a later frame.
void WRAP_snd_frame_drain() {
    ++g_sound.drains;
    REAL_snd_frame_drain();
}
void REAL_InstallStageWipeAtStart(int n);
void WRAP_InstallStageWipeAtStart(int n) {
    g_sound.wipes.push_back(n);
    REAL_InstallStageWipeAtStart(n);
}
}

namespace {

int count_of(const std::vector<u32>& v, u32 id) {
    int n = 0;
    for (u32 x : v) n += x == id;
    return n;
}
// Counts occurrences of the part, which equals the number of lines only while a line holds the
// part once. The search moves on by one character, so overlapping matches count too: "aa" is found
// twice in "aaa".
int lines_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class Course : public testing::Test {
protected:
    // Puts back the words that the cases change, since they run in one process and share the
    // game's globals. Level 6 outside versus is the starting point that the expected log lines
    // name as sublevel 6.
    void SetUp() override {
        g_sound = {};
        scene_reset_for_tests();
        // Bits 29 and 30 are what the star case looks for after a collection, so both have to
        // start clear or its checks would pass without the hook doing anything.
        ClearEventBit(29);
        ClearEventBit(30);
        // Levels 0 to 29 are each their own course and the rest fall to course 0, so level 6
        // belongs to course 6.
        for (int i = 0; i < 52; ++i) g_course_of_level[i] = u8(i < 30 ? i : 0);
        set_base_song(-1);
        data_.bind("level.courses", g_course_of_level).bind("level.sound_rows", g_sound_rows);
        game_level_words().current_level = 6;
        game_level_words().versus_mode = 0;
        stage_words().pauseState = 0;
        // The stage wipes as the static initialisers make them, the default
        // fader current.
        for (int i = 0; i < kStageWipes; ++i) hal_fader_wipe_make(i);
        FaderColor_Construct(default_fader());
        // With the default fader current at the start, the death case can tell that wipe 4 was
        // really made the current fader.
        Scene::SetDefaultFader();
    }
    TestGameData data_;
};

TEST_F(Course, AStarIsCollectedOncePerLevelVisit) {
    pending_level().lives = 4;
    // Read before collecting, because afterwards the save holds the star either way. The message
    // flag is expected only for a star that the save did not have yet.
    const bool had = SaveData::IsStarCollectedInLevel(6, 2) != 0;
    StderrCapture err;
    EXPECT_EQ(course_collect_star(2), 1);
    std::string text = err.text();
    EXPECT_NE(text.find("[star] collected star 2 in sublevel 6 ("), std::string::npos) << text;
    EXPECT_NE(text.find("[star] course clear: ExitLevel -> next sublevel "), std::string::npos) << text;
    EXPECT_NE(TestGlobalFlagBit(30), 0u);
    EXPECT_NE(TestGlobalFlagBit(29), 0u) << "the health meter is held";
    EXPECT_EQ(game_star_message_flag(), !had);
    EXPECT_NE(SaveData::IsStarCollectedInLevel(6, 2), 0u) << "the save holds it";
    EXPECT_EQ(count_of(g_sound.bank2, 45), 1);

    // Takes the present exit as the mark that course_exit_changed compares with. Without it the
    // exit made by the first star would count as a change and hide whether the second star made
    // one.
    course_snapshot_exit();
    const size_t sounds = g_sound.bank2.size();
    // Asks for star 3, not star 2 again: the refusal is for the whole visit to the level,
    // whichever star comes second.
    EXPECT_EQ(course_collect_star(3), 0);
    text = err.text();
    EXPECT_EQ(lines_of(text, "[star] already collected this session -- ignored\n"), 1) << text;
    EXPECT_EQ(g_sound.bank2.size(), sounds) << "no sound";
    EXPECT_FALSE(course_exit_changed()) << "no second exit";
    // The capture still holds the first collection's line, so a single match shows that the
    // refused star added none.
    EXPECT_EQ(lines_of(text, "[star] collected star"), 1);
}

TEST_F(Course, TheMusicAfterARestore) {
    struct Case {
        const char* what;
        s8 base;
        s32 snapshot_song;
        u8 pause;
        bool stopped;
        s32 over;  // the song started over the base, -1 none
        const char* reason;
    };
    const Case cases[] = {
        {"the base song playing", 5, 5, 0, false, -1, "restarted"},
        {"layer 1 stopped in the snapshot", 5, -1, 0, true, -1, "layer 1 was stopped in the snapshot"},
        {"a level without a layer-1 track", -1, -1, 0, false, -1, "no layer-1 track"},
        {"the snapshot's own song", 5, 9, 0, false, 9, "the snapshot's own song over the base"},
        {"on the pause screen", 5, 5, 1, false, -1, "restarted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_sound = {};
        set_base_song(c.base);
        // Stands in for the snapshot: the restore finds this song in the sound state and has to
        // work out from it and the level's base song what to play.
        sound_entry_state().music_.levelMusicId = c.snapshot_song;
        stage_words().pauseState = c.pause;
        StderrCapture err;
        course_restore_music();
        const std::string text = err.text();
        // The base song goes to layer 1 in each case, even where the level has none: there the
        // call is made with -1. What the snapshot asks for is then laid over it, as a stop or as a
        // player song.
        EXPECT_EQ(g_sound.layer1, std::vector<s32>{c.base}) << "the base song started on layer 1";
        // A snapshot song of -1 means a stop only when the level has a base song. With base 5 it
        // gives one stop of 0 frames; with base -1 there is nothing to stop and no call is made.
        EXPECT_EQ(g_sound.stops, c.stopped ? std::vector<s32>{0} : std::vector<s32>{});
        if (c.over >= 0) {
            ASSERT_EQ(g_sound.player_songs.size(), 1u);
            EXPECT_EQ(g_sound.player_songs[0].second, c.over);
        } else {
            EXPECT_TRUE(g_sound.player_songs.empty());
        }
        // The record must name the snapshot's song and not the base just started: with base 5 and
        // snapshot song 9 it reads 9.
        EXPECT_EQ(course_music_track(), c.snapshot_song) << "the host's song record";
        EXPECT_EQ(g_sound.drains, 1) << "the sound queue drained at once";
        const std::string line = "[course] restore: sublevel 6, base song " + std::to_string(c.base) + ", song " +
                                 std::to_string(c.snapshot_song) + " (" + c.reason + ")\n";
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(text.find("the song is paused with it") != std::string::npos, c.pause != 0) << text;
    }
}

TEST_F(Course, NoRestoreOfTheMusicInVersusOrPastTheLastLevel) {
    // Each level tests one condition alone. Level 52 is the first past the 52 rows and runs
    // outside versus; level 6 has a row but runs in versus. Either one must leave both the sound
    // and the log untouched.
    for (int level : {52, 6}) {
        SCOPED_TRACE(level);
        g_sound = {};
        game_level_words().current_level = s8(level);
        game_level_words().versus_mode = level == 6 ? 1 : 0;
        StderrCapture err;
        course_restore_music();
        EXPECT_TRUE(g_sound.layer1.empty());
        EXPECT_EQ(err.text(), "");
    }
}

TEST_F(Course, TheDeathExitAndTheRespawn) {
    pending_level().lives = 3;
    StderrCapture err;
    course_kill_player();
    EXPECT_NE(err.text().find("[death] KillPlayer: lives 3 -> next sublevel "), std::string::npos) << err.text();
    EXPECT_EQ(g_sound.wipes, std::vector<int>{4}) << "the exit wipe 4";
    EXPECT_EQ(fader_words().current, p32_narrow(static_cast<Fader*>(stage_wipe(4)))) << "the current fader";
    EXPECT_NE(slot_call<fader_slot::IsAtStart>(static_cast<Fader*>(stage_wipe(4))), 0u) << "at its start";
    EXPECT_EQ(count_of(g_sound.bank2, 24), 1);
    // The bit is set by hand so that the respawn has something to release; the check below would
    // otherwise pass on a bit that was clear all along.
    SetEventBit(29);
    *game_player_health(GetLocalPlayerIndex()) = 0;
    course_respawn_health();
    // The health word and the count of hit points are in different units: after the same respawn
    // the word reads 2176 while course_local_hp and the log line give 8.
    EXPECT_EQ(*game_player_health(GetLocalPlayerIndex()), 2176);
    EXPECT_EQ(TestGlobalFlagBit(29), 0u);
    EXPECT_NE(err.text().find("[respawn] health restored to 8, health meter released\n"), std::string::npos);
    EXPECT_EQ(course_local_hp(), 8);
}

// A level's sound row is its three bytes of the game data: byte 1 the bank,
// byte 2 the layer-1 track; bank 0 and no track past the table or without it.
TEST_F(Course, TheSoundRowIsTheLevelsRowOfTheGameData) {
    // Byte 0 gets a value that neither result may show, so a read that is off by one byte gives
    // 0x77 as the bank and fails.
    g_sound_rows[6][0] = 0x77;
    g_sound_rows[6][1] = 0x21;
    g_sound_rows[6][2] = 9;
    // Only the bank of row 7 is written; its track is still the 255 that SetUp stored, which reads
    // back as -1.
    g_sound_rows[7][1] = 0x05;
    CourseSoundRow row = course_sound_row(6);
    EXPECT_EQ(row.bank, 0x21);
    EXPECT_EQ(row.track, 9);
    row = course_sound_row(7);
    EXPECT_EQ(row.bank, 0x05);
    EXPECT_EQ(row.track, -1);
    for (int level : {-1, 52}) {
        row = course_sound_row(level);
        EXPECT_EQ(row.bank, 0) << level;
        EXPECT_EQ(row.track, -1) << level;
    }
    // Drops the binding while the array still holds 0x21 and 9 for level 6, so the defaults below
    // can only come from the missing table.
    data_.clear();
    row = course_sound_row(6);
    EXPECT_EQ(row.bank, 0);
    EXPECT_EQ(row.track, -1);
}

// Seating happens once per process, so the case needs a process in which no earlier case has done
// it. Between the two calls the lives are set to 1: a second seating would bring back 4.
TEST(CourseSeat, ThePlayerGlobalsAreSeatedOncePerProcess) {
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        *game_queued_swap() = -1;
        StderrCapture err;
        course_seat_player_globals();
        pending_level().lives = 1;
        course_seat_player_globals();
        const std::string text = err.text();
        k.eq(lines_of(text, "[course] player globals:"), 1, "one line");
        k.contains(text, "[course] player globals: hp=8/8 lives=4 queued-swap=-1\n", "the line");
        k.eq(int(pending_level().lives), 1, "the second call reset nothing");
    });
}

TEST(TagCountdown, FourLinesThreeCountSoundsAndTheStart) {
    struct Case {
        const char* what;
        const char* infection;
        int versus;
        bool runs;
    };
    const Case cases[] = {
        {"versus with the tag mode", "1", 1, true},
        {"versus without the tag mode", nullptr, 1, false},
        {"the tag mode outside versus", "1", 0, false},
    };
    // Each case gets a process of its own, so the environment switch, the sound record and the
    // tagger's seed start untouched. The switch is set inside it, ahead of the first tag_countdown
    // call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_IN_FRESH_PROCESS([&](Checks& k) {
            if (c.infection) env_set("VORNAX_VS_GARRO_INFECTION", c.infection);
            game_level_words().versus_mode = u8(c.versus);
            StderrCapture err;
            std::vector<int> digits, locks;
            // One entry is stored per frame from 0, so an index into digits or locks is the frame
            // number itself.
            for (int f = 0; f <= 300; ++f) {
                tag_countdown(f);
                digits.push_back(stage_words().vsCountdownStep);
                locks.push_back(stage_words().vsCountdownFrames);
            }
            const std::string text = err.text();
            if (!c.runs) {
                k.eq(lines_of(text, "COUNTDOWN"), 0, "no line");
                k.eq(int(g_sound.bank2.size()), 0, "no sound");
                return;
            }
            k.eq(lines_of(text, "[garro] COUNTDOWN"), 4, "four lines");
            k.contains(text, "[garro] COUNTDOWN f90 shows READY? + 3\n", "3");
            k.contains(text, "[garro] COUNTDOWN f150 shows READY? + 2\n", "2");
            k.contains(text, "[garro] COUNTDOWN f195 shows READY? + 1\n", "1");
            k.contains(text, "[garro] COUNTDOWN f240 shows START (0)\n", "0");
            k.eq(count_of(g_sound.bank2, 43), 3, "sound 43");
            k.eq(count_of(g_sound.bank2, 42), 1, "sound 42");
            k.eq(int(g_sound.layer1.size()), 1, "one song");
            k.eq(g_sound.layer1.empty() ? 0 : g_sound.layer1[0], 77, "song 77");
            k.eq(course_music_track(), 77, "the host's song record");
            // The digits are checked on both sides of a change: 3 holds from frame 90 to 149, 2
            // from 150 to 194, and 1 begins at 195. Frame 240 reads 0 just as the frames before 90
            // do, so only the START line tells the two apart.
            k.eq(digits[89], 0, "nothing before frame 90");
            k.eq(digits[90], 3, "frame 90");
            k.eq(digits[149], 3, "frame 149");
            k.eq(digits[150], 2, "frame 150");
            k.eq(digits[194], 2, "frame 194");
            k.eq(digits[195], 1, "frame 195");
            k.eq(digits[240], 0, "frame 240");
            // The lock outlasts the digits: START shows at frame 240, but the word still reads 40
            // at frame 269 and drops to 0 only at 270.
            k.eq(locks[269], 40, "locked at 269");
            k.eq(locks[270], 0, "unlocked at 270");
            k.expect(VsTag_IsSeeded(), "the tagger was picked from frame 240");
        });
    }
}

}  // namespace

namespace {

TEST(SoundProbe, SilenceWithoutAPlayerIsOneLine) {
    StderrCapture err;
    EXPECT_EQ(snd_probe_report("quiet"), 0);
    const std::string text = err.text();
    // A position of 0 means that the output begins with this line. The bank's address differs from
    // run to run, so the match stops at its prefix.
    EXPECT_EQ(text.find("[snd-probe] quiet: 0/16 voices sounding, 0/32 sequence players running, bank=0x"), 0u) << text;
    EXPECT_EQ(lines_of(text, "[snd-probe]"), 1) << "no listener line without a local player";
}

}  // namespace

// The level change records the level being left before the next level's
// number takes effect, and the next level's sound row lets the song carry on
// between connected rooms.
TEST_F(Course, TheLevelBeingLeftLetsTheSongCarryOnBetweenConnectedRooms) {
    struct Case {
        const char* what;
        int from, to;
        const char* label;
        std::vector<s32> songs;
    };
    const Case cases[] = {
        {"castle room to castle room", 4, 5, "(castle room to castle room: no call, the song carries on)", {}},
        {"into a castle room from outside", 6, 5, "(start)", {12}},
        {"out of a castle room", 5, 6, "(start)", {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_sound = {};
        // All levels share track 12, so whether the song is started again depends only on which
        // rooms are left and entered, not on a different track.
        set_base_song(12);
        LevelWords& w = game_level_words();
        w.current_level = s8(c.from);
        w.pending_level = s8(c.to);
        w.pending_reason = 0;
        // Has to run before the music is applied: it notes the level being left and makes the
        // pending level the current one. For 4 to 5 the music line can then say "from sublevel 4"
        // although the current level is already 5.
        sublevel_bookkeeping();
        EXPECT_EQ(int(w.current_level), c.to);
        StderrCapture err;
        course_music_apply(c.to);
        const std::string text = err.text();
        EXPECT_NE(text.find(c.label), std::string::npos) << text;
        EXPECT_NE(text.find("from sublevel " + std::to_string(c.from) + "]"), std::string::npos) << text;
        EXPECT_EQ(g_sound.layer1, c.songs);
    }
    // The table outlives the case, so the track is put back to none.
    set_base_song(-1);
}
