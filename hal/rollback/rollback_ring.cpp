// The rollback ring: twelve preallocated snapshots keyed by exchange round,
// each with the host words outside the arena and the image, an undo log of
// the hardware-store pages that changed since the snapshot before it (or,
// without write tracking, a full copy of the stores) and the arena and the
// image. A rewind restores a round and has the transport replay from it.
// Where the kernel tracks written pages, the arena and the image are kept as
// undo logs of the 64-byte lines that changed since the snapshot before
// (rollback_pages.cpp), so that a snapshot and a restore cost what was
// written; else each slot holds a whole copy of both.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/online/comms_seam.h"
#include "hal/online/rollback_transport.h"
#include "hal/rollback/rollback.h"
#include "hal/rollback/rollback_internal.h"
#include "hal/rollback/rollback_services.h"
#include "hal/savestate/savestate.h"
#include "platform/write_watch.h"
#include "qvo/io/io.h"
#include "render/gx/gx.h"
#include "src/versus/vs_tag.h"

namespace {

// One undo entry for the hardware stores: entry e of a slot's index names the region and the page
// within it whose old bytes sit at e * kRollbackPageBytes in the slot's pages.
struct LogEntry {
    u16 region;
    u16 zero;
    u32 page;
};
static_assert(sizeof(LogEntry) == 8);

// A slot's undo logs lead from its own round back to the snapshot before it. Restoring a round
// therefore uses the logs of the later rounds, not its own.
struct Slot {
    bool valid;
    u32 round;
    // The frame number given with the snapshot; rollback_rewind hands it back to its caller.
    int frame;
    // The host words outside the arena and the image.
    u64 exchanges;
    u64 rounds;
    u32 hash_frame;
    u8 tag[kRollbackTagBytes];
    s32 tag_word;
    u32 match_end[kRollbackMatchEndWords];
    // Without the kernel's tracking of written pages: whole copies.
    u8* arena;
    u8* image;
    // Filled and handed back in both modes, not only with whole copies.
    u32 cursor;
    // Write tracking: the pages as they were before this snapshot's changes.
    u32 log_count;
    LogEntry* index;
    u8* pages;
    // Without write tracking: every region, in order.
    u8* hw_full;
};

struct Region {
    u8* base;
    std::size_t size;
    // The size rounded up to whole pages, so the last page may be partly outside the region.
    u32 pages;
    u8* shadow;  // the region as of the latest snapshot
};

struct Ring {
    // Set once the build succeeds and kept from then on; `active` is what goes on and off with
    // sessions.
    bool built;
    bool active;
    bool watched;
    bool carry_match_end;
    bool build_refusal_logged;
    int regions;
    Region region[kRollbackRegions];
    std::size_t hw_bytes;
    std::size_t arena_size;
    std::size_t image_size;
    std::size_t bytes;
    void** dirty;  // one query's page addresses
    std::size_t dirty_capacity;
    Slot slot[kRollbackSlots];

    bool replaying;
    u32 from;
    u32 to;
    // The time the rewind began, not a duration; rollback_replay_end subtracts it from the clock.
    double rewind_ms;
    u32 replay_word;

    u64 snapshots, rollbacks, frames_replayed, flushes, unrecoverable, hw_pages_logged, hw_pages_restored;
    u64 world_pages_taken, world_pages_put;
    u32 max_depth;
    // Counted since the last rollback_frame_counts_take, which zeroes both; the counters above run
    // on.
    u64 frame_rollbacks, frame_replayed;
    u32 last_restore_pages;
    double session_start;
    RollbackStat stats[kRingStats];
};
Ring g;

// Rounds that differ by a multiple of the slot count share a slot: with twelve, rounds 5 and 17
// both land in slot 5. Whoever looks a round up must compare the slot's `round` too.
Slot& slot_of(u32 round) { return g.slot[round % kRollbackSlots]; }
int index_of(const Slot& s) { return static_cast<int>(&s - g.slot); }

// Compares by signed difference, so the order survives the counter's wrap: for a = 2 and b =
// 0xFFFFFFFF the difference is 3, and a is newer. It holds while the two are less than 2^31 apart.
bool newer(u32 a, u32 b) { return static_cast<s32>(a - b) > 0; }

// Must save exactly what carry_in puts back; a word added to one needs its counterpart in the
// other.
void carry_out(Slot& s) {
    comms_counters_get(&s.exchanges, &s.rounds);
    s.hash_frame = state_hash_frame_get();
    VsTag_SaveTable(s.tag, &s.tag_word);
    if (g.carry_match_end) match_end_block_get(s.match_end);
}

void carry_in(const Slot& s) {
    comms_counters_set(s.exchanges, s.rounds);
    state_hash_frame_set(s.hash_frame);
    VsTag_LoadTable(s.tag, s.tag_word);
    if (g.carry_match_end) match_end_block_set(s.match_end);
}

// Makes the present contents the base the next log is taken against. The copy and the reset belong
// together: log_hardware saves a reported page from the shadow, so the shadow has to hold the page
// as it was when the reporting last began.
void shadows_fill() {
    for (int i = 0; i < g.regions; ++i) {
        const Region& r = g.region[i];
        std::memcpy(r.shadow, r.base, r.size);
        if (g.watched) write_watch_reset(r.base, r.size);
    }
}

// Logs the hardware of a snapshot; true when it changed wholesale.
bool log_hardware(Slot& s) {
    // Full copies lie back to back in region order, and restore_hardware walks them in the same
    // order. This mode never reports a wholesale change.
    if (!g.watched) {
        u8* out = s.hw_full;
        for (int i = 0; i < g.regions && out; ++i) {
            std::memcpy(out, g.region[i].base, g.region[i].size);
            out += g.region[i].size;
        }
        return false;
    }
    bool wholesale = false;
    for (int i = 0; i < g.regions && !wholesale; ++i) {
        Region& r = g.region[i];
        std::size_t count = 0;
        // The last argument has the query reset the tracking as it reads, so the next snapshot
        // sees only later stores. The room left in the log is checked before a page of this region
        // is copied, so the log can't overrun its buffers.
        if (!write_watch_get(r.base, r.size, g.dirty, g.dirty_capacity, &count, true) ||
            s.log_count + count > static_cast<std::size_t>(kRollbackLogPages)) {
            wholesale = true;
            break;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t offset = static_cast<std::size_t>(static_cast<u8*>(g.dirty[k]) - r.base);
            if (offset >= r.size) continue;
            const std::size_t page = offset / kRollbackPageBytes, at = page * kRollbackPageBytes;
            // The last page of a region is cut at its end: were pages 4096 bytes, page 2 of a
            // 10000-byte region would start at 8192 and copy 1808.
            const std::size_t length = r.size - at < kRollbackPageBytes ? r.size - at : kRollbackPageBytes;
            s.index[s.log_count] = {static_cast<u16>(i), 0, static_cast<u32>(page)};
            // The old bytes must leave the shadow before the next line overwrites them with the
            // live ones.
            std::memcpy(s.pages + std::size_t{s.log_count} * kRollbackPageBytes, r.shadow + at, length);
            std::memcpy(r.shadow + at, r.base + at, length);
            ++s.log_count;
            ++g.hw_pages_logged;
        }
    }
    if (!wholesale) return false;
    // Regions handled before the loop stopped have already logged pages and moved their shadows
    // on, so every shadow is filled anew and the partial log dropped. No older round can be
    // reached after this; the caller has to flush the ring.
    shadows_fill();
    s.log_count = 0;
    return true;
}

// Puts the hardware of round `round` back from the logs of the rounds after it.
void restore_hardware(const Slot& s, u32 round) {
    // Stays 0 with full copies; only pages put back from logs are counted.
    g.last_restore_pages = 0;
    if (!g.watched) {
        const u8* in = s.hw_full;
        for (int i = 0; i < g.regions && in; ++i) {
            std::memcpy(g.region[i].base, in, g.region[i].size);
            std::memcpy(g.region[i].shadow, in, g.region[i].size);
            in += g.region[i].size;
        }
        // Every region was overwritten, so textures cached from them can't be kept.
        if (g.regions) texcache_flush();
        return;
    }
    bool vram = false;
    // Newest first, so that a page changed in several rounds ends with its oldest saved bytes.
    // Restoring round 20 when 23 is the latest finds nothing for 31 down to 24, then undoes 23, 22
    // and 21. A hardware store made after the latest snapshot is in no log, so the restore counts
    // on a snapshot having just been taken.
    for (u32 k = kRollbackSlots - 1; k >= 1; --k) {
        const u32 later = round + k;
        const Slot& o = slot_of(later);
        // The slot may still hold a round from one turn of the ring earlier: looking for 31 finds
        // 19.
        if (!o.valid || o.round != later) continue;
        // Backwards, because a round taken twice can log a page twice: the first entry holds the
        // older bytes and must be written last.
        for (u32 e = o.log_count; e-- > 0;) {
            const LogEntry& entry = o.index[e];
            if (entry.region >= g.regions) continue;
            Region& r = g.region[entry.region];
            const std::size_t at = std::size_t{entry.page} * kRollbackPageBytes;
            if (at >= r.size) continue;
            const std::size_t length = r.size - at < kRollbackPageBytes ? r.size - at : kRollbackPageBytes;
            const u8* page = o.pages + std::size_t{e} * kRollbackPageBytes;
            std::memcpy(r.base + at, page, length);
            // The shadow follows the live page, or the next snapshot would log bytes from the
            // abandoned rounds as the old ones.
            std::memcpy(r.shadow + at, page, length);
            // The snapshot of this step reset every page's tracking: only the
            // pages written back need it again.
            write_watch_reset(r.base + at, length);
            ++g.last_restore_pages;
            if (entry.region == 1) vram = true;
        }
    }
    g.hw_pages_restored += g.last_restore_pages;
    if (vram) texcache_flush();
}

void* take(std::size_t size) {
    // Asks for at least one byte, since malloc(0) may return null and null has to mean failure
    // here.
    void* p = std::malloc(size ? size : 1);
    if (p) g.bytes += size;
    return p;
}

// Allocates for each slot only what the two modes need; they are chosen separately, so line logs
// for the arena can go with full copies of the hardware, and the other way round.
bool build_slots(bool whole_world) {
    const std::size_t page_store = std::size_t{kRollbackLogPages} * kRollbackPageBytes;
    for (Slot& s : g.slot) {
        s = Slot{};
        if (whole_world) {
            s.arena = static_cast<u8*>(take(g.arena_size));
            s.image = static_cast<u8*>(take(g.image_size));
            if (!s.arena || !s.image) return false;
        }
        if (g.watched) {
            s.index = static_cast<LogEntry*>(take(sizeof(LogEntry) * kRollbackLogPages));
            s.pages = static_cast<u8*>(take(page_store));
            if (!s.index || !s.pages) return false;
        } else if (g.regions) {
            s.hw_full = static_cast<u8*>(take(g.hw_bytes));
            if (!s.hw_full) return false;
        }
    }
    return true;
}

}  // namespace

bool rollback_ring_build() {
    // Later calls only switch the ring on again; buffers, regions and modes stay as the first
    // successful build set them.
    if (g.built) {
        g.active = true;
        return true;
    }
    const SavestateWorld w = savestate_world();
    if (!w.arena || w.image_size == 0) {
        // A refused build can be tried again, so the message is printed once only.
        if (!g.build_refusal_logged)
            std::fputs("[rollback] no arena or no .qvstate section; the ring cannot be built, rollback is OFF for this process\n",
                       stderr);
        g.build_refusal_logged = true;
        return false;
    }
    g.arena_size = w.arena_size;
    g.image_size = w.image_size;
    g.regions = 0;
    g.hw_bytes = 0;
    std::size_t most_pages = 0;
    for (int i = 0; i < kRollbackRegions; ++i) {
        void* base = nullptr;
        std::size_t size = 0;
        // The first region not offered ends the list, so an index into g.region equals the index
        // given to io_watched_region. The test for region 1 in restore_hardware relies on that.
        if (!io_watched_region(i, &base, &size) || !base || size == 0) break;
        Region& r = g.region[g.regions];
        r.base = static_cast<u8*>(base);
        r.size = size;
        r.pages = static_cast<u32>((size + kRollbackPageBytes - 1) / kRollbackPageBytes);
        r.shadow = static_cast<u8*>(take(size));
        if (!r.shadow) {
            std::fputs("[rollback] out of memory building the ring\n", stderr);
            return false;
        }
        if (r.pages > most_pages) most_pages = r.pages;
        g.hw_bytes += size;
        ++g.regions;
    }
    g.watched = false;
    if (g.regions > 0) {
        // A query covers one region, so the largest sets the size; one more because a range that
        // starts inside a page can touch one page more than its size rounds up to.
        g.dirty_capacity = most_pages + 1;
        g.dirty = static_cast<void**>(take(sizeof(void*) * g.dirty_capacity));
        std::size_t count = 0;
        // Undo logs are used only if the watch reports in pages of exactly the log's size and a
        // trial query of the first region works. The trial passes false, so it doesn't reset the
        // tracking.
        g.watched = g.dirty && write_watch_granularity() == kRollbackPageBytes &&
                    write_watch_get(g.region[0].base, g.region[0].size, g.dirty, g.dirty_capacity, &count, false) &&
                    count <= most_pages + 1;
    }
    const bool by_lines = rollback_world_track(w.arena, w.arena_size, w.image, w.image_size);
    if (!by_lines)
        std::fputs("[rollback] the kernel does not track written pages here: every snapshot and restore copies the arena and the image whole\n",
                   stderr);
    g.bytes += rollback_world_bytes();
    if (!build_slots(!by_lines)) {
        std::fputs("[rollback] out of memory building the ring\n", stderr);
        return false;
    }
    shadows_fill();
    const int words = match_end_block_words();
    // The slot's array has a fixed length, so a block of another size is left out altogether
    // rather than carried in part.
    g.carry_match_end = words == kRollbackMatchEndWords;
    if (!g.carry_match_end)
        std::fprintf(stderr,
                     "[rollback] hal/star_flow's match-end block is %d words and a slot carries %d: the match flow is NOT carried in this process and a rewind over a match end will desync\n",
                     words, kRollbackMatchEndWords);
    std::fprintf(stderr,
                 "[rollback] ring: %d slots x (arena %zu + qvstate %zu) + hw stores %u bytes in %d regions (%s), %.1f MB preallocated\n",
                 kRollbackSlots, g.arena_size, g.image_size, static_cast<unsigned>(g.hw_bytes), g.regions,
                 g.watched ? "write-watched, undo logs" : "NO write-watch, full copies",
                 static_cast<double>(g.bytes) / (1024.0 * 1024.0));
    g.built = true;
    // With `built` set, this also fills the shadows and resets the watch. The null reason keeps it
    // silent, but it still counts as a flush.
    rollback_flush(nullptr);
    g.active = true;
    g.session_start = rollback_now_ms();
    rollback_pacing_summary_register();
    return true;
}

bool rollback_ring_built() { return g.built; }
bool rollback_ring_active() { return g.active; }
// Keeps the memory for the next session and drops the rounds; a second call does nothing.
void rollback_ring_deactivate() {
    if (g.active) rollback_flush("the session ended");
    g.active = false;
}

// Forgets every round without freeing anything. The line logs in rollback_pages.cpp need no
// clearing: restores skip an invalid slot, and its next snapshot starts that log afresh.
void rollback_flush(const char* reason) {
    for (Slot& s : g.slot) {
        s.valid = false;
        s.log_count = 0;
    }
    if (g.built) shadows_fill();
    ++g.flushes;
    if (reason) std::fprintf(stderr, "[rollback] ring flushed: %s\n", reason);
}

bool rollback_snapshot(u32 round, int frame) {
    const double start = rollback_now_ms();
    Slot& s = slot_of(round);
    // A round taken again after a rewind adds to its logs instead of clearing them, because they
    // must still lead back to the round before. Clearing them would lose the changes logged the
    // first time.
    const bool again = s.valid && s.round == round;
    if (!again) s.log_count = 0;
    s.round = round;
    s.valid = true;
    s.frame = frame;
    carry_out(s);
    bool wholesale = false;
    if (rollback_world_tracked()) {
        savestate_world_take_pages_begin();
        g.world_pages_taken += rollback_world_take(index_of(s), again);
        s.cursor = savestate_world().cursor;
        wholesale = log_hardware(s);
    } else {
        // The arena is copied on the copy thread while this one logs the
        // hardware stores.
        savestate_world_take_begin(s.arena, s.image, true);
        // The slot's arena and image may still be filling until savestate_world_take_end returns;
        // nothing may read them before that.
        s.cursor = savestate_world().cursor;
        wholesale = log_hardware(s);
        savestate_world_take_end();
        g.world_pages_taken += (g.arena_size + g.image_size + kRollbackPageBytes - 1) / kRollbackPageBytes;
    }
    ++g.snapshots;
    g.stats[kStatSnapshot].add(rollback_now_ms() - start);
    if (wholesale) {
        // Older rounds lost their way back when the hardware log was dropped. The flush
        // invalidates this slot as well, so the lines after it make this round valid again, as the
        // oldest one a rewind can reach.
        rollback_flush("the hardware stores changed wholesale (an area change)");
        s.valid = true;
        s.round = round;
        s.log_count = 0;
        rollback_suspend_guessing("area change");
    }
    return wholesale;
}

bool rollback_slot_holds(u32 round) {
    const Slot& s = slot_of(round);
    return g.built && s.valid && s.round == round;
}

// Returns false with nothing touched if the round isn't held. Otherwise memory, hardware stores
// and host words all stand as at the round's snapshot, and the round itself stays valid.
bool rollback_restore(u32 round) {
    if (!rollback_slot_holds(round)) return false;
    const double start = rollback_now_ms();
    const Slot& s = slot_of(round);
    if (rollback_world_tracked()) {
        // What was written since the latest snapshot, then the rounds after
        // this one undone, newest first.
        const int armed = savestate_world_put_pages_begin();
        g.world_pages_put += rollback_world_revert();
        // The same walk as in restore_hardware: the slots of the later rounds, newest first, and
        // not the round's own log.
        for (u32 k = kRollbackSlots - 1; k >= 1; --k) {
            const Slot& o = slot_of(round + k);
            if (o.valid && o.round == round + k) g.world_pages_put += rollback_world_undo(index_of(o));
        }
        restore_hardware(s, round);
        savestate_world_put_pages_end(armed, s.cursor);
    } else {
        // The arena goes back on the copy thread while this one puts the
        // hardware stores back; what the slot carries beside goes in after.
        const int armed = savestate_world_put_begin(s.arena, s.image, true);
        restore_hardware(s, round);
        savestate_world_put_end(armed, s.cursor);
        g.world_pages_put += (g.arena_size + g.image_size + kRollbackPageBytes - 1) / kRollbackPageBytes;
    }
    carry_in(s);
    savestate_devices_after_restore();
    // The logs of later rounds have just been undone and describe changes that are no longer
    // there; left valid, a further restore would apply them again. The replay takes these rounds
    // anew.
    for (Slot& o : g.slot)
        if (o.valid && newer(o.round, round)) {
            o.valid = false;
            o.log_count = 0;
        }
    g.stats[kStatRestore].add(rollback_now_ms() - start);
    return true;
}

// Restores the memory, has the transport go back, then sets the replay state that
// rollback_replay_end clears. `frame` is the current frame on entry and the round's frame on
// success; it is left alone when this returns false.
bool rollback_rewind(u32 round, bool determinism, int* frame) {
    if (!rollback_slot_holds(round)) {
        std::fprintf(stderr, "[rollback] round %u is contradicted but the ring's oldest world is %u rounds back; cannot rewind\n",
                     round, static_cast<unsigned>(kRollbackSlots));
        ++g.unrecoverable;
        rollback_leave_request("the snapshot ring no longer holds the round");
        rollback_flush("unrecoverable");
        return false;
    }
    const double start = rollback_now_ms();
    // Read before the transport goes back, since the depth is counted from here: live round 105
    // and a rewind to 101 replay 4 frames.
    const u32 live = rollback_current_round();
    const int at = *frame;
    rollback_restore(round);
    if (!rollback_rewind_to(round)) {
        ++g.unrecoverable;
        rollback_flush("the transport could not rewind");
        return false;
    }
    const u32 depth = live - round;
    ++g.rollbacks;
    ++g.frame_rollbacks;
    g.frames_replayed += depth;
    g.frame_replayed += depth;
    if (depth > g.max_depth) g.max_depth = depth;
    g.replaying = true;
    g.replay_word = 1;
    VsTag_SetQuiet(true);
    g.from = round;
    g.to = live;
    // Taken before the restore, so the event's time covers the restore and the replay together.
    g.rewind_ms = start;
    *frame = slot_of(round).frame;
    rollback_set_determinism_replay(determinism);
    snd_replay_mute(1);
    if (rollback_switches().verbose)
        std::fprintf(stderr, "[rollback] rewind to round %u (%u frame(s)) at frame %d%s\n", round, depth, at,
                     determinism ? " [det]" : "");
    return true;
}

// Undoes every switch rollback_rewind set, even when `statistics` is false; that only drops the
// timing. Does nothing outside a replay, so an extra call is harmless.
void rollback_replay_end(bool statistics) {
    if (!g.replaying) return;
    g.replaying = false;
    g.replay_word = 0;
    VsTag_SetQuiet(false);
    snd_replay_mute(0);
    rollback_set_determinism_replay(false);
    if (!statistics) return;
    const double took = rollback_now_ms() - g.rewind_ms;
    const u32 frames = g.to - g.from;
    g.stats[kStatEvent].add(took);
    g.stats[kStatFramesPerRollback].add(static_cast<double>(frames));
    // A rewind to the live round itself replays no frames and must not divide by zero. Otherwise 4
    // frames in 6 ms add 1.5.
    if (frames) g.stats[kStatPerReplayed].add(took / frames);
    if (rollback_switches().verbose)
        std::fprintf(stderr, "[rollback] replay %u..%u done: %u frame(s) in %.3f ms\n", g.from, g.to, frames, took);
}

bool rollback_replaying_now() { return g.replaying; }
int rollback_is_replaying() { return g.replaying ? 1 : 0; }
u32 rollback_replay_from() { return g.from; }
u32 rollback_replay_to() { return g.to; }
// Hands out the word itself, so a caller can change it; it is set to 1 at a rewind and to 0 at the
// replay's end.
u32& rollback_replay_word() { return g.replay_word; }

void rollback_frame_counts_take(u64* rollbacks, u64* replayed) {
    *rollbacks = g.frame_rollbacks;
    *replayed = g.frame_replayed;
    g.frame_rollbacks = 0;
    g.frame_replayed = 0;
}

double rollback_session_start_ms() { return g.session_start; }
RollbackStat& rollback_ring_stat(int which) { return g.stats[which]; }

RollbackRingCounters rollback_ring_counters() {
    // Filled by position: a counter added here must stand in the same order in
    // RollbackRingCounters.
    return {g.snapshots,       g.rollbacks, g.frames_replayed, g.flushes, g.unrecoverable,     g.hw_pages_logged,
            g.hw_pages_restored, g.max_depth, g.built,         g.active,  g.watched,           g.regions,
            g.world_pages_taken, g.world_pages_put, rollback_world_tracked()};
}

std::size_t rollback_ring_bytes() { return g.built ? g.bytes : 0; }
u32 rollback_last_restore_pages() { return g.last_restore_pages; }

// Reports no regions before the build has succeeded, even if a failed one had already found some;
// rollback_region likewise gives a null view.
int rollback_region_count() { return g.built ? g.regions : 0; }
RollbackRegionView rollback_region(int index) {
    if (!g.built || index < 0 || index >= g.regions) return {nullptr, 0};
    return {g.region[index].base, g.region[index].size};
}

u64 rollback_host_words_hash() {
    u8 tag[kRollbackTagBytes];
    s32 word = 0;
    VsTag_SaveTable(tag, &word);
    // The odd factors 3 and 5 keep equal part hashes from cancelling out under the xor, and lose
    // nothing in 64-bit arithmetic. The exchange counters and the hash frame are not part of the
    // result.
    u64 h = rollback_hash(tag, sizeof tag) ^ (3 * rollback_hash(&word, sizeof word));
    if (g.carry_match_end) {
        u32 block[kRollbackMatchEndWords];
        match_end_block_get(block);
        h ^= 5 * rollback_hash(block, sizeof block);
    }
    return h;
}
