#include "fakes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/snd_heap.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "hal/sdat/sseq.h"
#include "hal/memory/memory_helper_services.h"
#include "platform/env.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/player/player_table.h"
#include "src/sound/sound_entries.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "test_wraps.h"

namespace {

FakePlayer g_players[16];
std::vector<std::string> g_calls;
std::function<void(const std::string&)> g_hook;
FakeGame g_game;
int g_frame_allocations = 0;

void call(const char* format, int a, long b = 0, long c = 0) {
    char line[96];
    std::snprintf(line, sizeof line, format, a, b, c);
    g_calls.push_back(line);
    if (g_hook) {
        const std::string last = g_calls.back();  // the hook may add calls
        g_hook(last);
    }
}

[[noreturn]] void list_fault(const char* what) {
    std::fprintf(stderr, "test list: %s\n", what);
    std::abort();
}

SndLink* link_of(void* list, void* item) {
    return reinterpret_cast<SndLink*>(static_cast<u8*>(item) + static_cast<SndList*>(list)->link_offset);
}

bool holds(void* list, void* item) {
    auto* l = static_cast<SndList*>(list);
    for (void* at = l->head; at; at = link_of(list, at)->next)
        if (at == item) return true;
    return false;
}

}  // namespace

FakePlayer& fake_player(int player) { return g_players[player & 15]; }
std::vector<std::string>& fake_sequencer_calls() { return g_calls; }
std::function<void(const std::string&)>& fake_sequencer_hook() { return g_hook; }
// The sequence ends on the sound side: the sequencer lets its player go (not
// a call of the consumer's, so not noted as one).
extern "C" void REAL_sseq_stop_player(int player);
void fake_sequence_end(int player) {
    g_players[player & 15].active = false;
    REAL_sseq_stop_player(player & 15);
}
FakeGame& fake_game() { return g_game; }
SndHandle& fake_music_handle() { return *sound_music_handle(); }
int fake_frame_allocations() { return g_frame_allocations; }

// ---- The game's list ----

// The sound library's inserts and removals go to the game's own list, checked
// on their way: an item linked in twice, an insert before an item the list
// does not hold, or a removal of one it does not hold ends the program (the
// linker routes them here first).
extern "C" {
void REAL_List_Insert(void* list, void* before, void* item);
void REAL_List_Append(void* list, void* item);
void REAL_List_Remove(void* list, void* item);
void WRAP_List_Insert(void* list, void* before, void* item) {
    if (holds(list, item)) list_fault("an item linked in twice");
    if (before && !holds(list, before)) list_fault("inserting before an item the list does not hold");
    REAL_List_Insert(list, before, item);
}
void WRAP_List_Append(void* list, void* item) {
    if (holds(list, item)) list_fault("an item linked in twice");
    REAL_List_Append(list, item);
}
void WRAP_List_Remove(void* list, void* item) {
    if (!holds(list, item)) list_fault("removing an item the list does not hold");
    REAL_List_Remove(list, item);
}
}

// ---- The game's heaps ----

// The game's own frame heap, each allocation it grants counted on its way
// (the linker routes them here first).
extern "C" {
void* REAL_FrameHeap_Alloc(void* heap, u32 size, s32 alignment);
void* WRAP_FrameHeap_Alloc(void* heap, u32 size, s32 alignment) {
    void* block = REAL_FrameHeap_Alloc(heap, size, alignment);
    if (block) ++g_frame_allocations;
    return block;
}
}

// ---- The sequencer and the output ----

// The sequencer is the library's own: what the consumer tells it is noted on
// its way there (the linker routes the calls here first), and the notes keep
// what it was told for the cases to read.
extern "C" {
int REAL_sseq_start_player(int player, const u8* sequence, u32 offset, const u8* bank);
int WRAP_sseq_start_player(int player, const u8* sequence, u32 offset, const u8* bank) {
    if (player >= 0 && player <= 15 && sequence) {
        FakePlayer& p = g_players[player];
        const int starts = p.starts + 1;
        p = FakePlayer{};
        p.active = true;
        p.sequence = sequence;
        p.offset = offset;
        p.bank = bank;
        p.volume = 0;
        p.starts = starts;
        p.priority = sdat_seq_priority(sequence, offset);
        call("start %d", player);
    }
    return REAL_sseq_start_player(player, sequence, offset, bank);
}
void REAL_sseq_stop_player(int player);
void WRAP_sseq_stop_player(int player) {
    if (player >= 0 && player <= 15) {
        g_players[player].active = false;
        call("stop %d", player);
    }
    REAL_sseq_stop_player(player);
}
void REAL_sseq_pause_player(int player, int flag);
void WRAP_sseq_pause_player(int player, int flag) {
    if (player >= 0 && player <= 15) {
        g_players[player].paused = flag;
        call("pause %d %ld", player, flag);
    }
    REAL_sseq_pause_player(player, flag);
}
void REAL_sseq_set_player_priority(int player, int priority);
void WRAP_sseq_set_player_priority(int player, int priority) {
    if (player >= 0 && player <= 15) {
        g_players[player].priority = priority;
        call("priority %d %ld", player, priority);
    }
    REAL_sseq_set_player_priority(player, priority);
}
void REAL_sseq_set_player_volume_offset(int player, int tenths_db);
void WRAP_sseq_set_player_volume_offset(int player, int tenths_db) {
    if (player >= 0 && player <= 15) {
        g_players[player].volume = tenths_db;
        call("volume %d %ld", player, tenths_db);
    }
    REAL_sseq_set_player_volume_offset(player, tenths_db);
}
void REAL_sseq_set_player_pan(int player, int pan);
void WRAP_sseq_set_player_pan(int player, int pan) {
    if (player >= 0 && player <= 15) {
        g_players[player].pan = pan;
        call("pan %d %ld", player, pan);
    }
    REAL_sseq_set_player_pan(player, pan);
}
}
namespace {
template <class F> void for_tracks(int player, u32 mask, F&& f) {
    if (player < 0 || player > 15) return;
    for (int t = 0; t < 16; ++t)
        if (mask & (1u << t)) f(g_players[player].tracks[t]);
}
}  // namespace
extern "C" {
void REAL_sseq_set_track_volume_offset(int player, u32 mask, int value);
void WRAP_sseq_set_track_volume_offset(int player, u32 mask, int value) {
    for_tracks(player, mask, [&](FakeTrack& t) { t.volume = value; });
    call("track-volume %d %#lx %ld", player, mask, value);
    REAL_sseq_set_track_volume_offset(player, mask, value);
}
void REAL_sseq_set_track_pitch_offset(int player, u32 mask, int value);
void WRAP_sseq_set_track_pitch_offset(int player, u32 mask, int value) {
    for_tracks(player, mask, [&](FakeTrack& t) { t.pitch = value; });
    call("track-pitch %d %#lx %ld", player, mask, value);
    REAL_sseq_set_track_pitch_offset(player, mask, value);
}
void REAL_sseq_set_track_mod_speed(int player, u32 mask, int value);
void WRAP_sseq_set_track_mod_speed(int player, u32 mask, int value) {
    for_tracks(player, mask, [&](FakeTrack& t) { t.mod_speed = value; });
    call("mod-speed %d %#lx %ld", player, mask, value);
    REAL_sseq_set_track_mod_speed(player, mask, value);
}
void REAL_sseq_set_track_mod_depth(int player, u32 mask, int value);
void WRAP_sseq_set_track_mod_depth(int player, u32 mask, int value) {
    for_tracks(player, mask, [&](FakeTrack& t) { t.mod_depth = value; });
    call("mod-depth %d %#lx %ld", player, mask, value);
    REAL_sseq_set_track_mod_depth(player, mask, value);
}
}
// This program's cases run the mixer without an output device (their children
// inherit the switch).
namespace {
const bool g_no_audio_device = [] {
    env_set("VORNAX_NO_AUDIO", "1");
    return true;
}();
}  // namespace

// The trace resets and the WAV dump's open: noted on their way to the
// library's own (the linker routes them here first).
extern "C" {
void REAL_snd_chan_trace_reset();
void WRAP_snd_chan_trace_reset() {
    g_calls.push_back("chan-trace-reset");
    REAL_snd_chan_trace_reset();
}
void REAL_snd_pitch_dump_reset();
void WRAP_snd_pitch_dump_reset() {
    g_calls.push_back("pitch-dump-reset");
    REAL_snd_pitch_dump_reset();
}
void REAL_wav_dump_open(const char* path);
void WRAP_wav_dump_open(const char* path) {
    g_calls.push_back(std::string("wav-dump ") + path);
    REAL_wav_dump_open(path);
}
}

// ---- The game-side entry points ----


// The game-side entry points the library and its probes call, each noted on
// its way to the game's own (the linker routes them here first).
extern "C" {
s32 REAL_Sound_PlayBody(u32 kind, u32 id, const fx32* position);
s32 WRAP_Sound_PlayBody(u32 kind, u32 id, const fx32* position) {
    g_game.plays.push_back("body " + std::to_string(kind) + " " + std::to_string(id));
    return REAL_Sound_PlayBody(kind, id, position);
}
void REAL_Sound_InitSharedHandles(SdatArchive* archive);
void WRAP_Sound_InitSharedHandles(SdatArchive* archive) {
    g_game.plays.push_back("init-handles");
    REAL_Sound_InitSharedHandles(archive);
}
void REAL_Sound_PlayBank2(u32 id);
void WRAP_Sound_PlayBank2(u32 id) {
    g_game.plays.push_back("bank2 " + std::to_string(id));
    REAL_Sound_PlayBank2(id);
}
void REAL_Sound_PlayBank3(u32 id, const fx32* position);
void WRAP_Sound_PlayBank3(u32 id, const fx32* position) {
    g_game.plays.push_back("bank3 " + std::to_string(id));
    REAL_Sound_PlayBank3(id, position);
}
void REAL_Sound_LoadAndSetMusic_Layer1(s32 id);
void WRAP_Sound_LoadAndSetMusic_Layer1(s32 id) {
    g_game.plays.push_back("music " + std::to_string(id));
    REAL_Sound_LoadAndSetMusic_Layer1(id);
}
u32 REAL_Sound_PlayLooping(u32 handle_id, u32 kind, u32 id, s32 fade);
u32 WRAP_Sound_PlayLooping(u32 handle_id, u32 kind, u32 id, s32 fade) {
    g_game.plays.push_back("looping " + std::to_string(handle_id) + " " + std::to_string(kind) + " " +
                           std::to_string(id) + " " + std::to_string(fade));
    return REAL_Sound_PlayLooping(handle_id, kind, id, fade);
}
}

// ---- Cartridge tables (synthetic values), bound under their keys ----

namespace {
struct SoundTables {
    s16 volume[128];
    u8 channel[724];
    s32 rates[5];
    u32 ranges[9][2] = {{100, 900}};  // the first distance range: near 100, far 900
    TestGameData data;
    SoundTables() {
        // 0 dB at 127, -723 at 0, 4 tenths of a decibel a step between.
        for (int v = 0; v < 128; ++v) volume[v] = static_cast<s16>(v == 0 ? -723 : -(127 - v) * 4);
        // Each byte its index's low byte, so a test can tell which entry was taken.
        for (int i = 0; i < 724; ++i) channel[i] = static_cast<u8>(i);
        for (int n = 1; n <= 5; ++n) rates[n - 1] = n * 0x10000;
        data.bind("sound.volume_table", volume).bind("sound.channel_volume_table", channel).bind("sound.music_layer_rates", rates);
        data.bind("sound.distance_ranges", ranges);
    }
} g_sound_tables;

// The archive path, bound while it is not empty: the cartridge's own path of
// the file, which a cartridge of the case's own holds.
constexpr const char* kCartArchivePath = "/data/sound_data.sdat";
TestGameData g_archive_path_data;
}  // namespace

void fake_archive_path(const std::string& path) {
    g_archive_path_data.clear();
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static TempDir* root = new TempDir;  // the child's own, for its life
    FixtureCart cart;
    cart.build({{"data/sound_data.sdat", bytes}});
    mount_fixture_cart(cart, *root);
    g_archive_path_data.bind("sound.archive_path", kCartArchivePath, std::strlen(kCartArchivePath) + 1);
}

s32 MsgQueue_Receive(void*, u32*, u32) { return 0; }

namespace {
// The local player: a Player record as the game lays one out.
alignas(16) u8 g_player_object[sizeof(Player)];
}  // namespace
void fake_local_player_seat(fx32 x) {
    game_player_actor_set(GetLocalPlayerIndex(), g_player_object);
    reinterpret_cast<Player*>(g_player_object)->cameraPosition = Vec3{x, 0, 0};
}
void fake_water_level() {
    fake_local_player_seat();
    reinterpret_cast<Player*>(g_player_object)->mInWater = 1;
    game_level_words().current_level = 8;
    // As the level's music start leaves them: no layer chosen, none forced.
    MusicState& m = sound_entry_state().music_;
    m.musicLayerVariant = -1;
    m.musicLayerOverride = -1;
}
