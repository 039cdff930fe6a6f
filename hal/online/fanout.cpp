// The input fan-out and its second-writer check.
#include "hal/online/fanout.h"

#include <cstdio>
#include <cstdlib>

#include "hal/online/comms_config.h"
#include "hal/online/comms_seam.h"
#include "hal/online/mp_frame_step.h"
#include "platform/env.h"
#include "hosting/image_band.h"
#include "src/framework/soft_reset.h"
#include <iterator>
#include "src/versus/vs_entry_services.h"

VX_IMAGE_BAND_OBJECT(FanoutWords, vornax_band_fanout, 208);

namespace {

FanoutWords& w = vornax_band_fanout;

constexpr u16 kRight = 0x10, kLeft = 0x20, kUp = 0x40, kDown = 0x80;
constexpr int kGroups = 5;
const char* const kGroupNames[kGroups] = {"data_020a0de8 TouchInfo", "data_020a0e58 PadData", "data_020a0e48 prev-down",
                                         "data_020a0e50 prev-keys", "data_020a0e44 the shared flag"};

struct Check {
    u32 snapshot[kGroups];
    bool armed, reported;
    u64 tails_begun, frames, heads, second_writes, dumps;
};
Check g = {};

u32 fnv1a(const void* data, size_t bytes) {
    const u8* p = static_cast<const u8*>(data);
    u32 h = 0x811c9dc5u;
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

bool wide() { return loopback_players_configured() > 4; }

void touch_slot(int i) {
    const MpReceiveRecord& r = mp_game_data().receive[i];
    TouchInfo& t = w.touch[i];
    const u8 now = static_cast<u8>(r.touch);
    t.changed = static_cast<u8>(now ^ t.now);
    t.now = now;
    t.x = static_cast<u8>(r.stylus_x);
    t.y = static_cast<u8>(r.stylus_y);
}

void keys_slot(int i) {
    u16 keys = mp_game_data().receive[i].keys;
    if ((keys & (kRight | kLeft)) == (kRight | kLeft)) keys &= static_cast<u16>(~(kRight | kLeft));
    if ((keys & (kUp | kDown)) == (kUp | kDown)) keys &= static_cast<u16>(~(kUp | kDown));
    if (keys == kFourKeyCombination) w.shared_flag = 1;
    const u16 old = w.prev_keys[i];
    w.prev_down[i] = static_cast<u16>(old & ~keys);
    w.prev_keys[i] = keys;
    w.pad[i].pressed = static_cast<u16>(keys & ~old);
    w.pad[i].held = keys;
}

void keys_slots(int count) {
    w.shared_flag = 0;
    for (int i = 0; i < count; ++i) keys_slot(i);
}

bool dump_on() {
    static const bool on = [] {
        const char* v = env_get("VORNAX_FANOUT_DUMP");
        return v && std::atoi(v) != 0;
    }();
    return on;
}

}  // namespace

FanoutWords& fanout_words() { return w; }

void comms_fanout_touch() {
    for (int i = 0; i < 4; ++i) touch_slot(i);
}
void comms_fanout_keys() { keys_slots(4); }

void fanout_hash(u32 out[5]) {
    out[0] = fnv1a(w.touch, sizeof w.touch);
    out[1] = fnv1a(w.pad, sizeof w.pad);
    out[2] = fnv1a(w.prev_down, sizeof w.prev_down);
    out[3] = fnv1a(w.prev_keys, sizeof w.prev_keys);
    out[4] = fnv1a(&w.shared_flag, 1);
}

void fanout_tail() {
    ++g.tails_begun;
    keys_slots(wide() ? 16 : 4);
    fanout_dump();
    fanout_hash(g.snapshot);
    g.armed = true;
    ++g.frames;
}

void fanout_head_check() {
    if (g.armed) {
        u32 now[kGroups];
        fanout_hash(now);
        bool differs = false;
        for (int i = 0; i < kGroups; ++i) {
            if (now[i] == g.snapshot[i]) continue;
            differs = true;
            if (!g.reported)
                std::fprintf(stderr,
                             "[wm9] SECOND WRITER on frame %llu: %s changed between the end of step 0x17 and the head of step 0x16 (%08x -> %08x). The fan-out is no longer the only writer of the game's input words.\n",
                             static_cast<unsigned long long>(g.frames), kGroupNames[i], g.snapshot[i], now[i]);
        }
        if (differs) {
            ++g.second_writes;
            g.reported = true;
            std::fflush(stderr);
        }
    }
    ++g.heads;
    const int count = wide() ? 16 : 4;
    for (int i = 0; i < count; ++i) touch_slot(i);
}

void fanout_dump() {
    if (!dump_on()) return;
    const u32 touch = fnv1a(w.touch, sizeof w.touch);
    const u32 pad = fnv1a(w.pad, sizeof w.pad);
    const u32 down = fnv1a(w.prev_down, sizeof w.prev_down);
    const u32 keys = fnv1a(w.prev_keys, sizeof w.prev_keys);
    const u32 records = fnv1a(mp_game_data().receive, sizeof mp_game_data().receive);
    const int players = loopback_players_configured();
    std::fprintf(stderr, "[fanout] n=%llu wide=%d players=%d e44=%02x touch=%08x pad=%08x prev48=%08x prev50=%08x recs=%08x\n",
                 static_cast<unsigned long long>(g.dumps), players > 4 ? 1 : 0, players, unsigned(w.shared_flag), touch, pad,
                 down, keys, records);
    std::fflush(stderr);
    ++g.dumps;
}

void fanout_counters_get(u64* frames, u64* heads, u64* tails_begun, u64* second_writes) {
    if (frames) *frames = g.frames;
    if (heads) *heads = g.heads;
    if (tails_begun) *tails_begun = g.tails_begun;
    if (second_writes) *second_writes = g.second_writes;
}

namespace {
CommsInputWords input_words(u32 frame, u16 x, u16 y, u16 touch, u16 flags, u16 keys, u16 heading) {
    return CommsInputWords{static_cast<int>(frame), x, y, touch, flags, keys, heading};
}
}  // namespace

void comms_local_input_words(CommsInputWords* out) {
    if (!out) return;
    const MpLocalBlock& l = mp_game_data().local;
    *out = input_words(l.frame, l.stylus_x, l.stylus_y, l.touch, mp_local_flags(), l.keys, l.heading);
}

void comms_slot_words(int slot, CommsSlotWords* out) {
    if (!out) return;
    *out = CommsSlotWords{};
    if (slot < 0 || slot >= kMpSlots) return;
    const MpReceiveRecord& r = mp_game_data().receive[slot];
    out->record = input_words(r.frame, r.stylus_x, r.stylus_y, r.touch, r.flags, r.keys, r.heading);
    const TouchInfo& t = w.touch[slot];
    out->touch_now = t.now;
    out->touch_changed = t.changed;
    out->touch_x = t.x;
    out->touch_y = t.y;
    out->pad_held = w.pad[slot].held;
    out->pad_pressed = w.pad[slot].pressed;
}

// The game's per-player key words are the fan-out's.
u16& game_keys_current(int slot) { return w.pad[slot & 15].held; }
u16& game_keys_pressed(int slot) { return w.pad[slot & 15].pressed; }

void fanout_reset_for_tests() {
    w = FanoutWords{};
    g = {};
}

// The soft reset reads the four-key combination the key fan-out publishes.
u8 ResetComboByte() { return w.shared_flag; }

// The game's pad-state block and per-player input records are the input fan-out's key and touch
// words: slot i's held and newly pressed keys at 4i of the block, its touch now, touch changed, x
// and y at 4i of the records. The game's own readers take the first four slots.
static_assert(sizeof(PadData) == 4 && sizeof(TouchInfo) == kInputRecordBytes);
static_assert(sizeof(FanoutWords::pad) >= kPadStateBytes);

u8* PadState_Block() { return reinterpret_cast<u8*>(fanout_words().pad); }
u8* PadState_InputRecords() { return reinterpret_cast<u8*>(fanout_words().touch); }
u32 PadState_RecordCount() { return kPadStateBytes / sizeof(PadData); }

// Each player's newly pressed keys as the versus entry reads them: the game's input words, which
// the fan-out derives from the receive records in a session (and the host's input writes in solo
// play).
u16 player_keys_pressed(int player) {
    FanoutWords& w = fanout_words();
    if (player < 0 || player >= static_cast<int>(std::size(w.pad))) return 0;
    return w.pad[player].pressed;
}
