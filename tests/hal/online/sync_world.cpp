// The players' sync accessors over the synthetic world of sync_world.h.
#include "tests/hal/online/sync_world.h"

#include <cstring>

namespace sync_test {
// Gives the sync code plain tables to work on and lets a test read back what was done to them. The
// sync_body functions act on whichever world g_world points to, so a test with several consoles
// must switch that pointer before it runs each one. Animation sets, state changes, swaps and
// contact steps are also logged in that world. The transport from recorder_table keeps its traffic
// in g_rec instead. With no world, or for a slot that is not present, the accessors return false
// or 0, or change nothing.
World* g_world = nullptr;
Recorder g_rec;

CommsTransport recorder_table() {
    CommsTransport t{};
    t.name = "recorder";
    t.open = [](unsigned) {};
    t.close = [] {};
    t.become_parent = [] {};
    t.become_child = [] {};
    // Link, slot and player count are read at each call, so a test can change them later; has_aux
    // and version are fixed once the table is made.
    t.state = [] { return g_rec.link; };
    t.own_slot = [] { return g_rec.slot; };
    t.player_count = [] { return g_rec.players; };
    t.exchange_round = [](const u8*, u16*) { return 0; };
    t.peer_record = [](int) -> const u8* { return nullptr; };
    t.poll = [] {};
    t.abandon_round = [] {};
    if (g_rec.has_aux) {
        t.aux_send = [](const void* b, int n) {
            g_rec.sent.emplace_back(static_cast<const u8*>(b), static_cast<const u8*>(b) + n);
            return n;
        };
        // Takes the oldest message off the queue whole, even when it does not fit: 10 bytes read
        // with a cap of 4 return 4, and the other 6 are lost.
        t.aux_recv = [](void* b, int cap) {
            if (g_rec.inbox.empty()) return 0;
            std::vector<u8> m = g_rec.inbox.front();
            g_rec.inbox.erase(g_rec.inbox.begin());
            const int n = static_cast<int>(m.size()) < cap ? static_cast<int>(m.size()) : cap;
            if (n > 0) std::memcpy(b, m.data(), static_cast<std::size_t>(n));
            return n;
        };
    }
    t.version = g_rec.version;
    return t;
}
}  // namespace sync_test

using sync_test::g_rec;
using sync_test::g_world;

namespace {
// The range tests must come before the index into present.
bool has(int slot) { return g_world && slot >= 0 && slot < kSyncSlots && g_world->present[slot]; }
}  // namespace

bool sync_body_get(int slot, SyncBody* out) {
    if (!has(slot)) return false;
    *out = g_world->bodies[slot];
    return true;
}
void sync_body_put(int slot, const SyncBody& body) {
    if (has(slot)) g_world->bodies[slot] = body;
}
void sync_body_set_anim(int slot, int anim, u32 flags, s32 speed, u32 whole_frame) {
    if (!has(slot)) return;
    g_world->anims.push_back({slot, anim, flags, speed, whole_frame});
    SyncBody& b = g_world->bodies[slot];
    b.anim = static_cast<u16>(anim);
    // The record keeps the frame with 12 fraction bits, so whole frame 3 is stored as 12288, while
    // the log entry keeps 3.
    b.frame = static_cast<s32>(whole_frame << 12);
    b.anim_flags = flags;
    b.anim_speed = speed;
}
int sync_body_anim_count() { return g_world ? g_world->anim_count : 0; }
int sync_body_state_count() { return g_world ? g_world->state_count : 0; }
void sync_body_change_state(int slot, u32 state_id, bool reference_only) {
    if (!has(slot)) return;
    // Both kinds of change store the same state_id; only the log text tells them apart, as in
    // "state-ref 5" and "state 5".
    g_world->calls.push_back(std::string(reference_only ? "state-ref " : "state ") + std::to_string(state_id));
    g_world->bodies[slot].state_id = state_id;
}
void sync_body_swap_character(int slot, int character) {
    if (!has(slot)) return;
    g_world->calls.push_back("swap " + std::to_string(character));
    g_world->bodies[slot].character = static_cast<u8>(character);
}
int sync_body_contact_step(int slot) {
    if (!has(slot)) return 0;
    g_world->calls.push_back("contact " + std::to_string(slot));
    // The hook runs before contact_result is read, so it can also choose what this call returns.
    if (g_world->on_contact) g_world->on_contact(slot, *g_world);
    return g_world->contact_result;
}
