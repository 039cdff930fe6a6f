// The sound's start-up in its order, the census lines of the voice trace, and
// the host's Sound::Play with its request log.
#include <cstdio>
#include <set>
#include <utility>

#include "hal/boot/boot_os.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_consumer.h"
#include "hal/sdat/snd_heap.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sseq.h"
#include "hal/sdat/voice_trace.h"
#include "host/settings/env_switch.h"
#include "hosting/romdata/game_data.h"
#include "platform/env.h"

namespace {

// Brings the sound up once, on first use, and is the host's entry for the game's sound requests.
// Play and snd_census both call sound_init_hosted first, so neither depends on who runs earlier. A
// request whose archive entry is found goes on to the game's own body; otherwise it is dropped and
// returns 0. After each flush the census compares the voice, slot and loop counts with the last
// printed ones, kept in g, and prints only when they differ.
constexpr u32 kSoundHeapBytes = 0x100000;

// The path the game opens its own archive by: the game data's text, which must
// end inside its bytes; null without it.
const char* game_archive_path() {
    // The terminator is searched for within the table's count, so a caller can treat the result as
    // a C string without reading past the data.
    const DataTable<const char> text = data_table<const char>("sound.archive_path");
    if (!text) return nullptr;
    for (u32 i = 0; i < text.count; ++i)
        if (text[i] == 0) return text.rows;
    std::fprintf(stderr, "[snd] the game's sound archive path does not end inside its %u bytes: the game opens no archive\n",
                 text.count);
    return nullptr;
}

// The boot record the archive open is stamped between.
struct SoundBootRecord {
    TickRecord before;
    TickRecord after;
};

struct Hosted {
    bool started;
    SndHeap* heap;
    SoundBootRecord boot;
    // Census: the last numbers printed (-1 before the first line).
    int free = -1, active = -1, type2 = -1, type9 = -1;
    // Starts at 16, all voices free, so the list of holders is printed only when the free count
    // reaches a new low: 14 prints it, a return to 15 and then 14 does not.
    int lowest_free = static_cast<int>(kSndPlayers);
    int live = -1, refreshed = -1, sounding = -1;
};
Hosted g;

// The game's own archive record, which its open fills and makes current.
SdatArchive g_game_archive = {};

// Holds the requests already reported as dropped. The keys are kind % 8 and id % 256, which caps
// the set at 2048 pairs; ids 0x005 and 0x105 of one kind share a line.
std::set<std::pair<u32, u32>>& dropped_said() {
    static std::set<std::pair<u32, u32>> said;
    return said;
}

int popcount(u32 bits) { return __builtin_popcount(bits); }

void census_lines() {
    if (!snd_voice_trace_on()) return;
    SndPlayerRecords& players = snd_players();
    const int free = players.free.count, active = players.active.count;
    const SoundSlotCensus slots = sound_slot_census();
    const int type9_count = slots.type9_count >= 0 && slots.type9_count <= 6 ? slots.type9_count : 6;
    if (free != g.free || active != g.active || slots.type2_used != g.type2 || slots.type9_used != g.type9) {
        g.free = free;
        g.active = active;
        g.type2 = slots.type2_used;
        g.type9 = slots.type9_used;
        snd_voice_trace("arm9 voices free %2d active %2d | 3d slots type2 %d/2 type9 %d/%d  (%s)%s\n", free, active,
                        slots.type2_used, slots.type9_used, type9_count, "after drain",
                        free == 0 ? "  <- FREE LIST EMPTY" : "");
        if (free < g.lowest_free) {
            g.lowest_free = free;
            void* item = List::GetNext(&players.active, nullptr);
            // The step limit equals the number of player objects, so a list linked into a loop
            // cannot hang the census.
            for (u32 steps = 0; item && steps < kSndPlayers; ++steps, item = List::GetNext(&players.active, item)) {
                const auto* p = static_cast<const SndPlayerObject*>(item);
                snd_voice_trace("  held by voice %2d: state %d, started %d, priority %3d, player %s\n",
                                p->player_number, p->state, p->started, p->priority,
                                snd_voice_is_active(p->player_number) ? "STILL SOUNDING" : "quiet");
            }
        }
    }
    const LoopingSoundCensus loops = looping_sound_census(looping_sound_table());
    const int sounding = popcount(sseq_active_players());
    // The birth count is printed but not compared, so a loop that starts as another ends, leaving
    // these three counts equal, adds no line.
    if (loops.live != g.live || loops.refreshed != g.refreshed || sounding != g.sounding) {
        g.live = loops.live;
        g.refreshed = loops.refreshed;
        g.sounding = sounding;
        snd_voice_trace("3d loop handles live %2d/64 refreshed %2d, births %d, seq players sounding %2d  (%s)%s\n",
                        loops.live, loops.refreshed, static_cast<int>(loops.births), sounding, "after drain",
                        loops.live >= 64 ? "  <- HANDLE TABLE FULL" : "");
    }
}

// Positions are 20.12 fixed point, so 0x3800 prints as 3. Without a position the coordinates print
// as 0 and the distance as -1, which tells it apart from a sound at the origin.
void request_line(u32 kind, u32 id, int type, const fx32* position, const char* outcome) {
    const int x = position ? position[0] >> 12 : 0;
    const int y = position ? position[1] >> 12 : 0;
    const int z = position ? position[2] >> 12 : 0;
    const int distance = position ? static_cast<int>(Sound::AudibleDistance(position)) : -1;
    std::fprintf(stderr,
                 "[req] kind=%u id=0x%x type=%d cam=(%d,%d,%d) dist=%d limit=%d bank=0x%02x group=%d sfx=%d -> %s\n",
                 kind, id, type, x, y, z, distance, static_cast<int>(sound_distance_limit()),
                 static_cast<u8>(sound_effect_bank()), static_cast<int>(sound_loaded_group()),
                 snd_players().enabled ? 1 : 0, outcome);
}

}  // namespace

void sound_init_hosted() {
    if (g.started) return;
    // Set before the work, so a nested call returns at once and a step that fails, such as the
    // heap allocation, is not tried again.
    g.started = true;
    snd_consumer_set_trace(switch_present("VORNAX_SND_TRACE"));
    sdat_open();
    snd_chan_trace_reset();
    snd_pitch_dump_reset();
    SND_Init();
    if (void* block = Memory::AllocAligned4(kSoundHeapBytes)) g.heap = SndHeap_Create(block, kSoundHeapBytes);
    Tick::Stamp(&g.boot.before);
    // Comes after the heap, which it is handed (null if the allocation failed), and before
    // SndPlayer_SetupGroups, which takes the group limits from the archive's player records.
    if (const char* path = game_archive_path()) SndArc_Init(&g_game_archive, path, g.heap, 0);
    Tick::Stamp(&g.boot.after);
    sdat_seat_residency();
    SndPlayer_SetupGroups(nullptr);
    Sound::InitSharedHandles(&g_game_archive);
    LoopingSound_Clear(looping_sound_table());
    // Enabled last, once groups and handles are set up; until then Sound::StartOnHandle answers 1
    // and starts nothing.
    snd_players().enabled = 1;
    std::fprintf(stderr, "[snd] sound init: 16 voices, 32 players, SFX enabled; sound heap %p (1 MB out of the root heap, rung R2)\n",
                 static_cast<void*>(g.heap));
    if (const char* dump = env_get("VORNAX_WAV_DUMP")) wav_dump_open(dump);
    std::fprintf(stderr, "[snd] hosted ARM7: %d-node command pool seeded by the ROM's own SND_Init, status block at %p\n",
                 static_cast<int>(kSndPoolNodes), static_cast<void*>(&snd_status_block()));
}

SndHeap* snd_sound_heap() { return g.heap; }

void snd_census() {
    sound_init_hosted();
    SndCmd::Flush(false);
    // Runs after the flush, which does not wait, and before the census, so the counts describe the
    // state after this frame's commands.
    snd_queue_executed();
    census_lines();
}

void Snd_StopAllLooping() { LoopingSound_StopAll(looping_sound_table()); }

namespace Sound {

s32 Play(u32 kind, u32 id, const fx32* position) {
    // Read once per process, so changing the switch later has no effect, not even after the test
    // reset.
    static const bool log = switch_present("VORNAX_SND_REQLOG");
    sound_init_hosted();
    if (const u8* fields = LookupEntry(kind, id)) {
        if (log) request_line(kind, id, snd_seq_entry_read(fields).group, position, "sent to the ROM body");
        return PlayBody(kind, id, position);
    }
    if (dropped_said().insert({kind % 8, id % 256}).second)
        std::fprintf(stderr, "[snd] Sound::Play(%u, %u): no SEQARC entry (group not loaded?) -- skipped\n", kind, id);
    if (log) request_line(kind, id, -1, position, "DROPPED: no SEQARC entry");
    return 0;
}

u32 PlayLoopingNoArg(u32 handle_id, u32 kind, u32 id) { return PlayLooping(handle_id, kind, id, 0); }

}  // namespace Sound

// Clears started, so the next use runs the whole start-up again and allocates a new heap block;
// the old heap pointer is only forgotten, not freed.
void sound_hosted_reset_for_tests() {
    g = Hosted{};
    g_game_archive = SdatArchive{};
    dropped_said().clear();
}
