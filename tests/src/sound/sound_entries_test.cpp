// The game-side sound entry points over the sound library, each call of the
// game's side into the library noted on its way: the distance and audibility
// rules, the linear, loudness and special volume and pan rules, one-shots at a
// position, the looping-sound table's ids, chains, refresh and reaping, the
// music volume's fades and ducking, and the event and boss music switches.
// The sound starts as the program starts it, over a cartridge whose sound
// archive (every sound one resting sequence, on one bank and wave archive)
// its open reads, and the game's shared sound set loaded by its own start;
// the archive's entry lookup, the volume table's decibels and the Player's
// place are the game's own, over the bound tables and a Player record.
#include <gtest/gtest.h>

#include "src/player/player_table.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/scenes/scenes_services.h"
#include "src/player/player.h"
#include "src/sound/event_music.h"
#include "src/sound/sound_entries.h"
#include "src/sound/sound_entries_services.h"
#include "tests/support/card_mount.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/sound_up.h"
#include "test_wraps.h"

namespace {

// ---- What the game's side asks of the sound library ----

std::vector<std::string> g_log;
// Calls of the library from inside the library are not the game's: only the
// outermost noted call of each chain is logged.
int g_depth = 0;
const u32 kRanges[18] = {100, 1000, 50, 500, 0, 0, 10, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

struct Noted {
    explicit Noted(const std::string& line) {
        if (g_depth == 0) g_log.push_back(line);
        ++g_depth;
    }
    ~Noted() { --g_depth; }
};

using sound_up::sound_of;

std::string n(s64 v) { return std::to_string(v); }

}  // namespace

extern "C" {
s32 REAL_Sound_StartOnHandle(SndHandle* handle, u32 kind, u32 id);
s32 WRAP_Sound_StartOnHandle(SndHandle* handle, u32 kind, u32 id) {
    const Noted noted("start " + n(kind) + " " + n(id));
    return REAL_Sound_StartOnHandle(handle, kind, id);
}
void REAL_Sound_StopHandle(SndHandle* handle, s32 frames);
void WRAP_Sound_StopHandle(SndHandle* handle, s32 frames) {
    const Noted noted("stop " + n(sound_of(handle)) + " " + n(frames));
    REAL_Sound_StopHandle(handle, frames);
}
void REAL_Sound_SendTrackParam(u32 player_and_size, u32 track_mask, u32 parameter, u32 value);
void WRAP_Sound_SendTrackParam(u32 player_and_size, u32 track_mask, u32 parameter, u32 value) {
    const u32 size = player_and_size >> 24;
    const s32 shown = size == 1 ? static_cast<s8>(value) : static_cast<s16>(value);
    const Noted noted("track " + n(parameter) + " size " + n(size) + " mask " + n(track_mask) + " = " + n(shown));
    REAL_Sound_SendTrackParam(player_and_size, track_mask, parameter, value);
}
s32 REAL_Sound_Play(u32 kind, u32 id, const fx32* position);
s32 WRAP_Sound_Play(u32 kind, u32 id, const fx32* position) {
    const Noted noted("play " + n(kind) + " " + n(id));
    return REAL_Sound_Play(kind, id, position);
}
s32 REAL_Sound_StartMusic(SndHandle* handle, s32 id);
s32 WRAP_Sound_StartMusic(SndHandle* handle, s32 id) {
    const Noted noted("music " + n(id));
    return REAL_Sound_StartMusic(handle, id);
}
void REAL_Sound_SendPlayerParam(u32 player, u32 parameter, u32 value, u32 size);
void WRAP_Sound_SendPlayerParam(u32 player, u32 parameter, u32 value, u32 size) {
    const Noted noted("player " + n(player) + " " + n(parameter) + " size " + n(size) + " = " +
                      n(static_cast<s16>(value)));
    REAL_Sound_SendPlayerParam(player, parameter, value, size);
}
SndCommand* REAL_SndCmd_Issue(u32 kind, u32 a0, u32 a1, u32 a2, u32 a3);
SndCommand* WRAP_SndCmd_Issue(u32 kind, u32 a0, u32 a1, u32 a2, u32 a3) {
    const Noted noted("command " + n(kind) + " " + n(a0) + " " + n(a1) + " " + n(a2) + " " + n(a3));
    return REAL_SndCmd_Issue(kind, a0, a1, a2, a3);
}
void REAL_SndPlayer_SetArcVolume(SndPlayerObject* player, u32 volume);
void WRAP_SndPlayer_SetArcVolume(SndPlayerObject* player, u32 volume) {
    const Noted noted("volume " + n(volume));
    REAL_SndPlayer_SetArcVolume(player, volume);
}
void REAL_SndHandle_SetVolume(SndHandle* handle, int volume, int frames);
void WRAP_SndHandle_SetVolume(SndHandle* handle, int volume, int frames) {
    const Noted noted("fader " + n(volume) + " " + n(frames));
    REAL_SndHandle_SetVolume(handle, volume, frames);
}
s32 REAL_Snd_LoopEntryStart(LoopingSoundEntry* entry, u32 owner, u32 kind, u32 id, u16 value);
s32 WRAP_Snd_LoopEntryStart(LoopingSoundEntry* entry, u32 owner, u32 kind, u32 id, u16 value) {
    const Noted noted("loop " + n(kind) + " " + n(id));
    return REAL_Snd_LoopEntryStart(entry, owner, kind, id, value);
}
}

// The game's distance ranges, pan track mask, voice bases (slot n: 10 n) and
// volume table (0 dB at 127, else -723 plus the volume), bound under their keys.
namespace {
const u16 kPanTracks = 0xFFFF;
const u8 kVoiceBases[4] = {0, 10, 20, 30};
struct SoundTables {
    s16 volume[128];
    TestGameData data;
    SoundTables() {
        for (int v = 0; v < 128; ++v) volume[v] = static_cast<s16>(v >= 127 ? 0 : -723 + v);
        data.bind("sound.distance_ranges", kRanges)
            .bind("sound.pan_track_mask", &kPanTracks, sizeof kPanTracks)
            .bind("sound.voice_bases", kVoiceBases)
            .bind("sound.volume_table", volume);
    }
} g_sound_tables;
}  // namespace
namespace {
bool g_level_flag = false;
// The local player (slot 1): a real Player record, whose in-water byte is the
// music layers' player flag and whose height the layers read.
alignas(Player) u8 g_player_block[sizeof(Player)];
Player* g_player = [] {
    std::memset(g_player_block, 0, sizeof g_player_block);
    return new (g_player_block) Player();
}();
}  // namespace
bool level_music_flag() { return g_level_flag; }

namespace {

// The sound up once for the program, over a cartridge of the build stamp and
// the sound archive, whose entries the cases set as they need them.
[[maybe_unused]] ::testing::Environment* const g_sound_up = sound_up::before_the_cases([] {
    static FixtureCart* const cart = mount_world_cart({{"BUILDTIME", Bytes(40, 'x')}, sound_up::archive_file()});
    (void)cart;
});
using sound_up::clear_entries;
using sound_up::set_entry;

// Every player the library holds stopped and given back, as a sound that ends
// gives its player back.
void stop_every_player() {
    for (SndPlayerObject& p : snd_players().objects)
        if (p.state != kSndPlayerFree) SndPlayer::Stop(&p);
    SndCmd::FlushAndWait();
}

class SoundEntries : public testing::Test {
protected:
    void SetUp() override {
        stop_every_player();
        std::memset(&sound_entry_state(), 0, sizeof(SoundEntryState));
        sound_entry_state().looping.lastId = 0;
        Sound::InitSharedHandles(nullptr);
        Sound::ResetMusicVolume();
        clear_entries();
        g_log.clear();
        local_player_index_set(kLocalPlayer);
        game_player_actor_set(kLocalPlayer, g_player);
    }
    void TearDown() override {
        game_player_actor_set(kLocalPlayer, nullptr);
        local_player_index_set(0);
    }
    static constexpr int kLocalPlayer = 1;  // this console is player 1
    static std::vector<fx32> at(double x, double y, double z) {
        return {static_cast<fx32>(x * 4096), static_cast<fx32>(y * 4096), static_cast<fx32>(z * 4096)};
    }
};

TEST_F(SoundEntries, DistanceCountsVerticalTwiceAndRangesComeFromTheTable) {
    EXPECT_EQ(Sound::SoundDistance(at(300, 0, 400).data()), 500u);
    EXPECT_EQ(Sound::SoundDistance(at(0, 150, 400).data()), 500u);
    EXPECT_EQ(sound_distance_limit(), 1000u);
    Sound::SetDistanceRange(1);
    EXPECT_EQ(sound_distance_limit(), 500u);
    Sound::SetDistanceRange(9);  // past the nine pairs: unchanged
    EXPECT_EQ(sound_distance_limit(), 500u);
    Sound::SetDistanceRange0();
    struct Case {
        u32 kind, id;
        double distance;
        bool audible;
    } cases[] = {{0, 5, 1000, true}, {0, 5, 1001, false}, {3, 257, 2236, true}, {3, 257, 2237, false},
                 {3, 397, 501, false}, {3, 129, 1200, true}, {3, 153, 901, false}, {2, 153, 1000, true}};
    for (const Case& c : cases)
        EXPECT_EQ(Sound::IsAudible(at(c.distance, 0, 0).data(), c.kind, c.id), c.audible) << c.kind << " " << c.id;
}

TEST_F(SoundEntries, OneShotsAtAPositionSetVolumeLoudnessAndPan) {
    struct Case {
        double x;
        fx32 loudness;
        std::vector<std::string> log;
    } cases[] = {
        // Inside the near distance: full volume, pan x/2 clamped.
        {50, 40 << 12, {"start 0 7", "volume 127", "track 12 size 2 mask 3 = 0", "track 9 size 1 mask 65535 = 25"}},
        // Half way out: (1000 - 550) * 127 / 900 = 63; loudness 20: 63 * (63 + 32) / 127 = 47.
        {550, 20 << 12, {"start 0 7", "volume 47", "track 12 size 2 mask 3 = -40", "track 9 size 1 mask 65535 = 63"}},
        // A negative loudness plays at 63.
        {-550, -1, {"start 0 7", "volume 63", "track 12 size 2 mask 3 = -82", "track 9 size 1 mask 65535 = -64"}},
        // Exactly at SoundFar: audible, started, then stopped at once.
        {1000, 0, {"start 0 7", "stop 7 0"}},
        {1001, 0, {}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        Sound::PlayAtPosition(0, 7, at(c.x, 0, 0).data(), c.loudness);
        EXPECT_EQ(g_log, c.log) << c.x;
    }
}

TEST_F(SoundEntries, TheEntryPointsNameTheirKinds) {
    static const fx32 pos[3] = {0, 0, 0};
    Sound::PlayBank0(4, pos);
    Sound::PlayCharVoice(2, 5, pos);
    Sound::PlayCharVoice(4, 5, pos);  // past the voice-base table: base 0
    Sound::PlayBank3(6, pos);
    Sound::PlayBank2(8);
    EXPECT_EQ(g_log, (std::vector<std::string>{"play 0 4", "play 1 25", "play 1 5", "play 3 6", "start 2 8"}));
    // A category-3 sound starts on the shared effect handle, with the bank.
    g_log.clear();
    sound_entry_state().effect.player = nullptr;
    Sound::PlayOnSystemHandle(3, 184);
    EXPECT_EQ(g_log, (std::vector<std::string>{"start 3 184"}));
    EXPECT_NE(sound_entry_state().effect.player.get(), nullptr);
    // An interface sound is one of the second bank.
    g_log.clear();
    interface_sound(302);
    EXPECT_EQ(g_log, (std::vector<std::string>{"start 2 302"}));
}

TEST_F(SoundEntries, LoopingSoundsLiveWhileRefreshedAndShareBucketChains) {
    LoopingSoundTable* t = looping_sound_table();
    const u32 a = Sound::PlayLooping(0, 3, 100, 12);
    EXPECT_EQ(a, 1u);
    // Fifteen more: ids 2..16; id 17 shares bucket 1 with id 1.
    u32 last = 0;
    for (int i = 0; i < 16; ++i) last = Sound::PlayLooping(0, 3, 200 + i, 5);
    EXPECT_EQ(last, 17u);
    g_log.clear();
    EXPECT_EQ(Sound::PlayLooping(1, 3, 100, 12), 1u);
    EXPECT_EQ(Sound::PlayLooping(17, 3, 215, 5), 17u);
    EXPECT_TRUE(g_log.empty());  // refreshed, nothing started
    EXPECT_EQ(looping_sound_census(t).live, 17);

    // A frame passes: every entry refreshed this frame lives on.
    LoopingSound_Refresh(t);
    EXPECT_EQ(looping_sound_census(t).live, 17);
    // The next frame only id 1 is refreshed: the others fade out with their stopFade.
    Sound::PlayLooping(1, 3, 100, 12);
    g_log.clear();
    LoopingSound_Refresh(t);
    EXPECT_EQ(looping_sound_census(t).live, 1);
    EXPECT_EQ(g_log.size(), 16u);
    EXPECT_EQ(g_log[0], "stop 200 5");
    // An owner that skipped a frame gets a new id on its next call.
    EXPECT_EQ(Sound::PlayLooping(17, 3, 215, 5), 18u);

    LoopingSound_StopAll(t);
    EXPECT_EQ(looping_sound_census(t).live, 0);
    for (const auto& b : t->buckets) EXPECT_EQ(b.raw, 0u);
}

TEST_F(SoundEntries, ALoopingTableOfSixtyFourIsFullAndIdsNeverReachZero) {
    for (int i = 0; i < 64; ++i) ASSERT_NE(Sound::PlayLooping(0, 0, 1, 0), 0u);
    g_log.clear();
    EXPECT_EQ(Sound::PlayLooping(0, 0, 1, 0), 0u);
    EXPECT_TRUE(g_log.empty());
    LoopingSound_StopAll(looping_sound_table());
    looping_sound_table()->lastId = -1;
    EXPECT_EQ(Sound::PlayLooping(0, 0, 1, 0), 1u);
}

TEST_F(SoundEntries, PositionalLoopingVariants) {
    // Not audible: 0, and the entry is not refreshed.
    const u32 id = Sound::PlayLoopingAt(0, 0, 9, at(10, 0, 0).data(), 3);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Sound::PlayLoopingAt(id, 0, 9, at(2000, 0, 0).data(), 3), 0u);
    LoopingSound_Refresh(looping_sound_table());  // refreshed at birth
    LoopingSound_Refresh(looping_sound_table());  // not refreshed since
    EXPECT_EQ(looping_sound_census(looping_sound_table()).live, 0);

    struct Case {
        u32 id;
        double x;
        std::vector<std::string> log;
    } cases[] = {
        {397, 259.5, {"loop 3 397", "volume 78", "track 9 size 1 mask 65535 = 63"}},  // (500 - 259) * 97 / 480 + 30
        {129, 650, {"loop 3 129", "volume 63", "track 9 size 1 mask 65535 = 40"}},    // (1200 - 650) * 127 / 1100
        {259, 1617.5, {"loop 3 259", "volume 63", "track 9 size 1 mask 1 = 63"}},    // (2236 - 1617) * 127 / 1236, x >> 16 clamped
        {5, 100, {"loop 3 5", "volume 127", "track 9 size 1 mask 65535 = 50"}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        Sound::PlayLoopingAt(0, 3, c.id, at(c.x, 0, 0).data(), 0);
        EXPECT_EQ(g_log, c.log) << c.id;
    }

    g_log.clear();
    Sound::PlayLoopingVol(0, 0, 11, at(550, 0, 0).data(), 20 << 12, 0);  // 63 * (24 + 51) / 127 = 37
    EXPECT_EQ(g_log, (std::vector<std::string>{"loop 0 11", "volume 37", "track 9 size 1 mask 65535 = 63"}));
    g_log.clear();
    Sound::PlayLoopingWithParam(0, 0, 12, 6, 77, at(0, 0, 0).data(), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"loop 0 12", "volume 127", "track 9 size 1 mask 65535 = 0",
                                               "track 12 size 2 mask 6 = 77"}));
}

TEST_F(SoundEntries, MusicFadesTowardItsTargetAndDucks) {
    SoundEntryState& s = sound_entry_state();
    EXPECT_EQ(s.music_.musicVolume, 0x7F000);
    EXPECT_EQ(Sound::SetMusicFadeTarget(127, 0x10000), 1u);
    EXPECT_EQ(Sound::SetMusicFadeTarget(63, 0x20000), 0u);
    const s32 steps[] = {0x5F000, 0x3F000, 0x3F000};
    for (s32 v : steps) {
        Sound::StepMusicVolume();
        EXPECT_EQ(s.music_.musicVolume, v);
    }

    // A jingle: the event music starts over the level music at its own volume.
    Sound::ResetMusicVolume();
    g_log.clear();
    EXPECT_EQ(Sound::FadeMusicTo(36, 20, 127, 87654, 0), 0u);
    EXPECT_EQ(s.music_.eventMusicId, 36);
    EXPECT_EQ(s.music_.eventVolume, 127);
    EXPECT_EQ(s.music_.musicVolumeTarget, 20);
    EXPECT_EQ(g_log[0], "music 36");
    EXPECT_EQ(Sound::FadeMusicTo(40, 20, 127, 87654, 0), 0u);  // another event id while one plays
    EXPECT_EQ(s.music_.eventMusicId, 36);

    Sound::SetDuckTimer(2);
    EXPECT_EQ(Sound::UpdateMusicDuck(), 0u);
    EXPECT_EQ(Sound::UpdateMusicDuck(), 1u);
    EXPECT_EQ(Sound::UpdateMusicDuck(), 1u);
    Sound::RestoreMusicAfterDuck();
    EXPECT_EQ(s.music_.musicVolumeTarget, 127);
    EXPECT_EQ(s.music_.eventVolumeTarget, 0);
    EXPECT_EQ(s.music_.musicFadeRate, 29218);

    Sound::ResetMusicVolume();
    EXPECT_EQ(s.music_.eventMusicId, -1);
    EXPECT_EQ(s.music_.musicOverrideA, -1);
    EXPECT_EQ(s.music_.musicFadeRate, 0x7F000);
}

TEST_F(SoundEntries, LevelMusicAndThePlayersOwnMusic) {
    MusicState& m = sound_entry_state().music_;
    m.eventMusicId = -1;
    Sound::LoadAndSetMusic_Layer1(12);
    EXPECT_EQ(g_log, (std::vector<std::string>{"music 12", "fader 127 0", "stop 0 0"}));
    EXPECT_EQ(sound_of(sound_music_handle()), 12u) << "the music plays on the music handle";
    EXPECT_EQ(m.musicCurrentId, 12);
    EXPECT_EQ(m.levelMusicId, 12);
    EXPECT_EQ(m.musicLayerVariant, -1);

    g_log.clear();
    Sound::SetPlayerMusic(0, 30);  // not the local player
    EXPECT_TRUE(g_log.empty());
    Sound::SetPlayerMusic(1, 30);
    EXPECT_EQ(g_log, (std::vector<std::string>{"music 30"}));
    EXPECT_EQ(sound_of(sound_music_handle()), 30u);
    EXPECT_EQ(m.musicCurrentId, 30);
    g_log.clear();
    EXPECT_EQ(Sound::RestorePlayerMusic(1), 12);
    EXPECT_EQ(g_log, (std::vector<std::string>{"music 12"}));
    EXPECT_EQ(sound_of(sound_music_handle()), 12u);

    // While override B holds the music, the player's music is only remembered.
    m.musicOverrideB = 5;
    g_log.clear();
    Sound::SetPlayerMusic(1, 31);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(m.musicCurrentId, 31);

    g_log.clear();
    Sound::LoadAndSetMusic_Layer1(-1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"stop 12 0"}));
    EXPECT_EQ(m.musicCurrentId, -1);
    g_log.clear();
    EXPECT_EQ(Sound::RestorePlayerMusic(1), -1);  // no music: nothing
    EXPECT_TRUE(g_log.empty());
}

TEST_F(SoundEntries, ThePlayBodyTakesPositionalSlotsByPriorityAndDistance) {
    set_entry(60, 2, 50);
    set_entry(61, 2, 60);
    set_entry(62, 2, 40);
    set_entry(75, 9, 10);
    set_entry(8, 0, 0);
    // Player type 0: the effect handle with the linear rule.
    EXPECT_EQ(Sound::PlayBody(0, 8, at(550, 0, 0).data()), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"start 0 8", "volume 63", "track 9 size 1 mask 65535 = 63"}));
    EXPECT_EQ(Sound::PlayBody(0, 8, at(1200, 0, 0).data()), 0);

    // Type 2: the highest free slot first, then the other one.
    EXPECT_EQ(Sound::PlayBody(0, 60, at(100, 0, 0).data()), 1);
    EXPECT_EQ(Sound::PlayBody(0, 60, at(300, 0, 0).data()), 1);
    SoundEntryState& s = sound_entry_state();
    EXPECT_EQ(s.type2Slots[1].distance, 100u);
    EXPECT_EQ(s.type2Slots[0].distance, 300u);
    for (SoundSlot& slot : s.type2Slots) {
        ASSERT_NE(slot.handle.player.get(), nullptr);
        EXPECT_EQ(slot.handle.player->priority, 50) << "the entry's player priority";
    }
    EXPECT_EQ(sound_slot_census().type2_used, 2);
    // Both full at priority 50: a quieter sound yields; an equal one takes the
    // farther slot only when it is no farther itself; a louder one takes it.
    g_log.clear();
    EXPECT_EQ(Sound::PlayBody(0, 62, at(50, 0, 0).data()), 0);
    EXPECT_EQ(Sound::PlayBody(0, 60, at(400, 0, 0).data()), 0);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(Sound::PlayBody(0, 60, at(250, 0, 0).data()), 1);
    EXPECT_EQ(g_log[0], "stop 60 1");
    EXPECT_EQ(s.type2Slots[0].distance, 250u);
    ASSERT_NE(s.type2Slots[0].handle.player.get(), nullptr);
    EXPECT_EQ(s.type2Slots[0].handle.player->priority, 50);
    g_log.clear();
    EXPECT_EQ(Sound::PlayBody(0, 61, at(900, 0, 0).data()), 1);
    EXPECT_EQ(s.type2Slots[0].distance, 900u);  // the farther of the two at equal priority

    // Type 9, kind 3 id 75: a limit of 900 and the slot curve with floor 40:
    // 40 + (900 - 550) * 87 / 700 = 83.
    g_log.clear();
    EXPECT_EQ(Sound::PlayBody(3, 75, at(550, 0, 0).data()), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"start 3 75", "volume 83", "track 9 size 1 mask 65535 = 63"}));
    EXPECT_EQ(Sound::PlayBody(3, 75, at(901, 0, 0).data()), 0);
    EXPECT_EQ(sound_slot_census().type9_used, 1);
    EXPECT_EQ(sound_slot_census().type9_count, 6);
}

TEST_F(SoundEntries, TrackAndPlayerParametersReachTheHandlesPlayer) {
    static SndHandle h;
    Sound::StartOnHandle(&h, 3, 59);
    const u32 n = h.player->player_number;
    g_log.clear();
    Sound::SetTrackVolumeDb(&h, 0x3FFC, 0);
    Sound::MuteTracks(&h, 0x3FFC, 1);
    Sound::SetTrackParam25(&h, 1, 200);
    Sound::SetPlayerParam26(&h, 300);
    Sound::SetPlayerVolumeDb(h.player.get(), -100);
    const std::string p = std::to_string(n);
    EXPECT_EQ(g_log, (std::vector<std::string>{"track 10 size 2 mask 16380 = -723", "command 5 " + p + " 16380 1 0",
                                               "track 25 size 1 mask 1 = -56", "player " + p + " 26 size 2 = 300",
                                               "player " + p + " 6 size 2 = -100"}));
    // A handle without a player: nothing is sent.
    static SndHandle empty;
    g_log.clear();
    Sound::SetTrackVolumeDb(&empty, 1, 0);
    Sound::MuteTracks(&empty, 1, 1);
    Sound::SetHandlePan(&empty, 1, 5);
    EXPECT_TRUE(g_log.empty());
}

// The layer kind is the current level's number.
TEST_F(SoundEntries, TheMusicLayerFollowsTheLevelsKind) {
    const s8 kept_level = game_level_words().current_level;
    struct Case {
        int kind;
        bool level_flag, player_flag;
        s32 y;
        s32 variant;
    } cases[] = {
        {8, false, false, 0, 1}, {8, false, true, 0, 0},  {9, false, false, 0, 2},   {9, false, true, 0, 1},
        {13, false, false, -1843201, 5}, {13, false, false, -1843200, 6}, {18, true, false, 0, 2},
        {18, false, false, 0, 1}, {21, false, false, -1, 5}, {21, false, false, 0, 6}, {12, true, false, 0, 3},
        {3, false, false, 0, -1},
    };
    for (const Case& c : cases) {
        sound_entry_state().music_.musicLayerVariant = -1;
        sound_entry_state().music_.musicLayerOverride = -1;
        game_level_words().current_level = c.kind;
        g_level_flag = c.level_flag;
        g_player->mInWater = c.player_flag ? 1 : 0;
        g_player->position.y = c.y;
        EXPECT_EQ(Sound::ChooseMusicLayer(), c.variant) << c.kind << " " << c.y;
        if (c.variant >= 0) EXPECT_EQ(Sound::ChooseMusicLayer(), -1) << c.kind;  // unchanged: no request
    }
    // Kind 8 with an override takes it.
    sound_entry_state().music_.musicLayerVariant = -1;
    sound_entry_state().music_.musicLayerOverride = 2;
    game_level_words().current_level = 8;
    EXPECT_EQ(Sound::ChooseMusicLayer(), 2);
    // Kind 12 keeps its looping sound alive while the level flag is clear.
    sound_entry_state().music_.musicLayerVariant = -1;
    game_level_words().current_level = 12;
    g_level_flag = false;
    g_log.clear();
    EXPECT_EQ(Sound::ChooseMusicLayer(), 4);
    EXPECT_EQ(g_log, (std::vector<std::string>{"loop 3 397"}));
    const u32 loop = sound_entry_state().music_.layerLoopId;
    EXPECT_NE(loop, 0u);
    g_log.clear();
    EXPECT_EQ(Sound::ChooseMusicLayer(), -1);
    EXPECT_TRUE(g_log.empty());  // refreshed, not restarted
    EXPECT_EQ(sound_entry_state().music_.layerLoopId, loop);
    game_level_words().current_level = kept_level;
}

}  // namespace

namespace {

// The event and boss switches over the level's music: which track each call
// starts or stops, and the two override slots it leaves.
TEST_F(SoundEntries, EventAndBossMusicSwitchesGiveWayInTheirOrder) {
    enum Call { kPlayEvent, kStopEvent, kPlayBoss, kRestart };
    struct Case {
        const char* name;
        s32 current, level, event, boss;
        Call call;
        s32 track;
        std::vector<std::string> log;
        s32 event_after, boss_after;
    };
    const Case cases[] = {
        {"an event over the level music starts", 5, 5, -1, -1, kPlayEvent, 40, {"music 40"}, 40, -1},
        {"an event over a player's song waits", 7, 5, -1, -1, kPlayEvent, 40, {}, 40, -1},
        {"stopping no event does nothing", -1, 5, -1, -1, kStopEvent, 0, {}, -1, -1},
        {"stopping the event restarts the current music", 5, 5, 40, -1, kStopEvent, 0, {"music 5"}, -1, -1},
        {"stopping the event without current music stops", -1, 5, 40, -1, kStopEvent, 0, {"stop 0 0"}, -1, -1},
        {"a boss track starts at once", 5, 5, 40, -1, kPlayBoss, 60, {"music 60"}, 40, 60},
        {"no current music and no boss: nothing", -1, 5, 40, -1, kRestart, 0, {}, 40, -1},
        {"after the boss, the event resumes", 5, 5, 40, 60, kRestart, 0, {"music 40"}, 40, -1},
        {"after the boss, a player's song resumes", 7, 5, 40, 60, kRestart, 0, {"music 7"}, 40, -1},
        {"after the boss, the level music resumes", 5, 5, -1, 60, kRestart, 0, {"music 5"}, -1, -1},
        {"after the boss, without level music: stop", 5, -1, -1, 60, kRestart, 0, {"stop 0 0"}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicState& m = sound_entry_state().music_;
        sound_entry_state().music = {};
        m.musicCurrentId = c.current;
        m.levelMusicId = c.level;
        m.musicOverrideA = c.event;
        m.musicOverrideB = c.boss;
        g_log.clear();
        switch (c.call) {
            case kPlayEvent: Sound::PlayEventMusic(c.track); break;
            case kStopEvent: Sound::StopEventMusic(); break;
            case kPlayBoss: Sound::PlayBgm(c.track); break;
            case kRestart: Sound::RestartCourseBgm(); break;
        }
        std::vector<std::string> music;
        for (const std::string& line : g_log)
            if (line.rfind("music ", 0) == 0 || line.rfind("stop ", 0) == 0) music.push_back(line);
        EXPECT_EQ(music, c.log);
        EXPECT_EQ(m.musicOverrideA, c.event_after);
        EXPECT_EQ(m.musicOverrideB, c.boss_after);
        EXPECT_EQ(m.musicCurrentId, c.current);
    }
}

// The event music's fade-in: 75 calls toward the ducked level music, then the
// fade back, answered once it has arrived.
TEST_F(SoundEntries, TheEventFadeInCountsSeventyFiveCallsThenFadesBack) {
    MusicState& m = sound_entry_state().music_;
    u16 counter = 0;
    for (int k = 0; k < 75; ++k) ASSERT_EQ(Sound::FadeInEventMusic(0, &counter), 0u) << k;
    EXPECT_EQ(counter, 75);
    EXPECT_EQ(m.eventMusicId, 32);
    EXPECT_EQ(m.musicVolumeTarget, 20);
    EXPECT_EQ(m.musicFadeRate, 0x6B000);
    EXPECT_EQ(Sound::FadeInEventMusic(0, &counter), 0u);  // the fade back has only begun
    EXPECT_EQ(counter, 75);
    EXPECT_EQ(m.musicVolumeTarget, 127);
    EXPECT_EQ(m.musicFadeRate, 34679);
    for (int k = 0; k < 40 && Sound::FadeInEventMusic(0, &counter) == 0; ++k) {
        Sound::StepMusicVolume();
        Sound::StepEventMusicVolume();
    }
    EXPECT_EQ(Sound::FadeInEventMusic(0, &counter), 1u);
    EXPECT_EQ(m.musicVolume, 127 << 12);
}

}  // namespace
