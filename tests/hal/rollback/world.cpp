/*
 * Builds a world from a seed, steps it from two input records and hashes or copies it, so that
 * tests can tell whether a rewind and replay led back to the same state. Its state is spread over
 * the arena, the image band, the watched hardware regions and a few host words, and a step touches
 * each of these kinds of storage. Everything a step writes follows from the previous state and the
 * two records, except a planted byte, which breaks that rule on purpose. A build must come before
 * any step, hash or plant, and building again with the same seed restarts the same run.
 */
#include "tests/hal/rollback/world.h"

#include <cstdio>
#include <cstring>

#include "hal/memory/host_arena.h"
#include "hal/online/comms_seam.h"
#include "hal/rollback/rollback_services.h"
#include "hal/savestate/savestate.h"
#include "hal/threads/timer0.h"
#include "hosting/image_band.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "src/versus/vs_tag.h"

// The world's own words sit between the two qvstate markers, so the image hash and copy below
// cover them.
VX_IMAGE_BAND_OBJECT(RbWorldWords, vx_test_rollback_world, 8192);

extern "C" u8 vornax_qvstate_begin[];
extern "C" u8 vornax_qvstate_end[];

// The versus match flow is not built: the test plays its match-end block.
namespace {
u32 g_match_end[41];
// Kept outside everything the world hashes or copies, and not reset by a build, so its count runs
// on through a replay.
u8 g_planted = 0;
}  // namespace
// Must equal the length of g_match_end, since the get and set below copy the whole array whatever
// size the caller has in mind.
int match_end_block_words() { return 41; }
void match_end_block_get(u32* words) { std::memcpy(words, g_match_end, sizeof g_match_end); }
void match_end_block_set(const u32* words) { std::memcpy(g_match_end, words, sizeof g_match_end); }

namespace {

// 64-bit FNV-1a. Passing an earlier result as `h` continues that hash, so several ranges hash as
// if they lay end to end.
u64 fnv(const void* bytes, std::size_t size, u64 h = 0xcbf29ce484222325ull) {
    const auto* p = static_cast<const u8*>(bytes);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

void fill(u8* at, std::size_t size, unsigned seed) {
    u32 x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        // The byte comes from bits 16 to 23 because the low bits of such a generator repeat after
        // very few steps.
        x = x * 1103515245u + 12345u;
        at[i] = static_cast<u8>(x >> 16);
    }
}

u8* region(int index, std::size_t* size) {
    void* base = nullptr;
    *size = 0;
    if (!io_watched_region(index, &base, size)) return nullptr;
    return static_cast<u8*>(base);
}

std::vector<u8> host_words() {
    // The layout is the tag table at 0, its extra word at 64, the 41 match-end words at 68 and the
    // state-hash frame at 232, 236 bytes in all. The offsets below depend on this order.
    std::vector<u8> out(64 + 4 + sizeof g_match_end + 4);
    s32 word = 0;
    VsTag_SaveTable(out.data(), &word);
    std::memcpy(&out[64], &word, 4);
    std::memcpy(&out[68], g_match_end, sizeof g_match_end);
    const u32 frame = state_hash_frame_get();
    std::memcpy(&out[68 + sizeof g_match_end], &frame, 4);
    return out;
}

}  // namespace

u8* rb_arena() { return reinterpret_cast<u8*>(std::uintptr_t{host_arena_base()}); }
std::size_t rb_arena_size() { return host_arena_high() - host_arena_base(); }
u8* rb_vram() {
    std::size_t size = 0;
    return region(1, &size);
}

void rb_world_build(unsigned seed) {
    env_set("VORNAX_HOST_ARENA_MB", "1");
    io_init();
    fill(rb_arena(), rb_arena_size(), seed);
    RbWorldWords& w = vx_test_rollback_world;
    w.state = seed;
    w.steps = 0;
    fill(w.bytes, sizeof w.bytes, seed + 1);
    for (int i = 0; i < 3; ++i) {
        std::size_t size = 0;
        // The cap of 0x48000 bytes is 72 pages, enough to cover the 64 video-memory pages that
        // steps write into; what lies beyond is left as it was.
        if (u8* r = region(i, &size)) fill(r, size < 0x48000 ? size : 0x48000, seed + 2 + i);
    }
    for (u32 i = 0; i < 41; ++i) g_match_end[i] = seed * 41 + i;
    state_hash_frame_set(seed);
    const u8 tags[kTagTableBytes] = {};
    VsTag_LoadTable(tags, 0);
    // A rebuild cancels any planting, so plant after it.
    w.planted = 0;
    host_arena_set_low(host_arena_base() + 0x1000);
    timer0_state_save();
    // The devices at rest, as a restore leaves them.
    savestate_devices_after_restore();
}

// The order of the records matters: own is mixed in before peer, so swapping them gives another
// world. The reference and the live run must both pass slot 0 first.
void rb_world_advance(const u8* own, const u8* peer) {
    RbWorldWords& w = vx_test_rollback_world;
    u64 x = w.state;
    for (int i = 0; i < 32; ++i) x = (x ^ own[i]) * 0x100000001b3ull;
    for (int i = 0; i < 32; ++i) x = (x ^ peer[i]) * 0x100000001b3ull;
    // In the mixing above, a bit is influenced only by bits at or below it. This folds the high
    // bits down, since several choices below use x modulo a small number.
    x ^= x >> 29;
    w.state = x;
    ++w.steps;
    u8* arena = rb_arena();
    const std::size_t blocks = rb_arena_size() / 64;
    // In an arena of 1 MiB there are 16384 blocks, and the result lies between 64 and 16383. The
    // arena must hold more than 64 blocks, or the modulus is no longer positive.
    u8* block = arena + (x % (blocks - 64) + 64) * 64;  // clear of the first 4 KiB
    for (int i = 0; i < 64; ++i) block[i] = static_cast<u8>(x >> (i % 8 * 8)) ^ static_cast<u8>(i);
    w.bytes[(x >> 12) % sizeof w.bytes] ^= static_cast<u8>(x >> 3);
    if (u8* vram = rb_vram()) vram[((x >> 20) % kRbVramPages) * 4096 + (x >> 30) % 4096] = static_cast<u8>(x >> 40);
    std::size_t size = 0;
    if (u8* palette = region(0, &size)) palette[(x >> 44) % size] = static_cast<u8>(x >> 50);
    // The cursor moves in steps of 16 bytes between base + 0x1000 and base + 0x1ff0.
    host_arena_set_low(host_arena_base() + 0x1000 + static_cast<u32>(x % 0x100) * 16);
    state_hash_frame_set(state_hash_frame_get() + 1);
    vs_tag_table().tagged[x % 16] = static_cast<s32>(x >> 24);
    g_match_end[(x >> 8) % 41] = static_cast<u32>(x >> 16);
    // If the straight run wrote 5, 6 and 7, its replay writes 8, 9 and 10 to the same address.
    if (w.planted) *reinterpret_cast<u8*>(std::uintptr_t{w.planted}) = ++g_planted;
}

void rb_world_plant(u32 at) { rb_world_plant_at(rb_arena() + at); }
void rb_world_plant_at(u8* address) {
    // Only the low 32 bits are kept, so the address must lie below 4 GiB; an address whose low
    // half is 0 would read as no planting.
    vx_test_rollback_world.planted = static_cast<u32>(reinterpret_cast<std::uintptr_t>(address));
}

RbHashes rb_hashes() {
    RbHashes h;
    h.arena = fnv(rb_arena(), rb_arena_size());
    h.image = fnv(vornax_qvstate_begin, static_cast<std::size_t>(vornax_qvstate_end - vornax_qvstate_begin));
    // The three regions are chained into one hash, and a region that is not watched is skipped.
    h.hw = 0xcbf29ce484222325ull;
    for (int i = 0; i < 3; ++i) {
        std::size_t size = 0;
        if (u8* r = region(i, &size)) h.hw = fnv(r, size, h.hw);
    }
    const std::vector<u8> host = host_words();
    h.host = fnv(host.data(), host.size());
    return h;
}

std::string rb_text(const RbHashes& h) {
    char text[96];
    std::snprintf(text, sizeof text, "%016llx %016llx %016llx %016llx", static_cast<unsigned long long>(h.arena),
                  static_cast<unsigned long long>(h.image), static_cast<unsigned long long>(h.hw),
                  static_cast<unsigned long long>(h.host));
    return text;
}

RbCopy rb_copy() {
    RbCopy c;
    c.arena.assign(rb_arena(), rb_arena() + rb_arena_size());
    c.image.assign(vornax_qvstate_begin, vornax_qvstate_end);
    for (int i = 0; i < 3; ++i) {
        std::size_t size = 0;
        if (u8* r = region(i, &size)) c.hw.insert(c.hw.end(), r, r + size);
    }
    c.cursor = host_arena_low();
    comms_counters_get(&c.exchanges, &c.rounds);
    c.hash_frame = state_hash_frame_get();
    c.host = host_words();
    return c;
}

std::string rb_difference(const RbCopy& a, const RbCopy& b) {
    const auto first = [](const char* name, const std::vector<u8>& x, const std::vector<u8>& y) -> std::string {
        // The sizes are compared first because the loop indexes both vectors by the length of x.
        if (x.size() != y.size()) return std::string(name) + " sizes differ";
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i] != y[i]) return std::string(name) + " at +" + std::to_string(i);
        return "";
    };
    for (const std::string& d : {first("arena", a.arena, b.arena), first("image", a.image, b.image),
                                 first("hw", a.hw, b.hw), first("host words", a.host, b.host)})
        if (!d.empty()) return d;
    if (a.cursor != b.cursor) return "cursor";
    if (a.exchanges != b.exchanges || a.rounds != b.rounds) return "transport counters";
    if (a.hash_frame != b.hash_frame) return "state-hash frame";
    return "same";
}

// Depends on nothing but slot and frame, so the child's sends, the reference run and a replay all
// get the same record. Bytes 1 and 8 to 10 stay zero.
std::array<u8, 32> rb_record(int slot, u32 frame) {
    std::array<u8, 32> r{};
    r[0] = static_cast<u8>(0x40 | slot);
    std::memcpy(&r[2], &frame, 4);
    // The product wraps at 32 bits before the shift. Frame 1 gives 0x6ef3 for slot 0, stored low
    // byte first as f3 6e, and 0x7da4 for slot 1.
    const u16 keys = static_cast<u16>((frame * 2654435761u >> 7) ^ static_cast<u32>(slot * 0x1357));
    r[6] = static_cast<u8>(keys);
    r[7] = static_cast<u8>(keys >> 8);
    const u16 heading = static_cast<u16>(frame * 91u * static_cast<u32>(slot + 1));
    r[11] = static_cast<u8>(heading);
    r[12] = static_cast<u8>(heading >> 8);
    for (int b = 13; b < 32; ++b) r[b] = static_cast<u8>(slot * 31 + b + frame);
    return r;
}
