// The versus state-hash line: once a frame, a hash of every actor's essential
// state, so that two consoles' play logs can be compared line by line to find
// the first frame and actor where they went apart.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/online/comms_seam.h"
#include "hal/online/state_sync.h"
#include "platform/env.h"
#include "src/framework/actor.h"

namespace {

// Everything stays at these defaults until the first call of state_hash_frame reads the
// environment. Level 1 prints one line a frame, level 2 adds a list with each actor's hash, and
// level 3 adds a detail line for every actor. An actor whose profile matches only_id gets its
// detail line from level 1 on.
struct HashSwitches {
    bool read = false;
    int level = 0;
    int only_id = -1;
    int from = 0;
    int win_offset = -1, win_length = 0;
    bool window() const { return win_offset >= 0 && win_length > 0; }
};

HashSwitches g_sw;
u32 g_frame = 0;

constexpr u32 kFnvBasis = 0x811C9DC5u, kFnvPrime = 0x01000193u;
constexpr int kWindowMax = 64;
constexpr std::size_t kListChars = 2016;

// One FNV-1a step over a whole word instead of a byte. The result depends on the order of the
// calls, so fields must be fed in the same order on both consoles.
u32 fnv(u32 h, u32 value) { return (h ^ value) * kFnvPrime; }

// Decimal, 0x hexadecimal or 0 octal.
int env_number(const char* name, int fallback) {
    const char* v = env_get(name);
    if (!v || !*v) return fallback;
    return static_cast<int>(std::strtol(v, nullptr, 0));
}

void read_switches() {
    g_sw.read = true;
    g_sw.level = env_number("VORNAX_VS_STATE_HASH", 0);
    g_sw.only_id = env_number("VORNAX_VS_STATE_HASH_ID", -1);
    g_sw.from = env_number("VORNAX_VS_STATE_HASH_FROM", 0);
    // The window is written offset:length, so "0x40:16" gives offset 64 and length 16. Without the
    // colon, or with a length of zero, both fields keep their defaults and there is no window.
    if (const char* w = env_get("VORNAX_VS_STATE_HASH_WIN")) {
        char* end = nullptr;
        const long offset = std::strtol(w, &end, 0);
        if (end != w && *end == ':') {
            const char* l = end + 1;
            const long length = std::strtol(l, &end, 0);
            if (end != l && offset >= 0 && length > 0) {
                // Both values are capped before the cast, so window_bytes can add them without
                // overflowing an int.
                g_sw.win_offset = static_cast<int>(offset > 0x7FFF ? 0x7FFF : offset);
                g_sw.win_length = static_cast<int>(length > kWindowMax ? kWindowMax : length);
            }
        }
    }
    if (g_sw.level >= 1)
        std::fprintf(stderr, "[dh] detector armed: level=%d only_id=%d from=%d win=0x%x:%d\n", g_sw.level,
                     g_sw.only_id, g_sw.from, g_sw.window() ? g_sw.win_offset : 0, g_sw.window() ? g_sw.win_length : 0);
}

// The window lies inside the actor's record: the record is at least a
// dActor_c, and no window reaches past one.
int window_bytes(const dActor_c* a, u8* out) {
    if (!g_sw.window()) return 0;
    const int record = static_cast<int>(sizeof(dActor_c));
    if (g_sw.win_offset >= record) return 0;
    // A window that runs over the end is cut there: 16 bytes starting 8 before the end of the
    // record give 8.
    const int n = g_sw.win_offset + g_sw.win_length > record ? record - g_sw.win_offset : g_sw.win_length;
    std::memcpy(out, reinterpret_cast<const u8*>(a) + g_sw.win_offset, static_cast<std::size_t>(n));
    return n;
}

}  // namespace

void state_hash_frame() {
    if (!g_sw.read) read_switches();
    if (g_sw.level <= 0) return;
    // Frames skipped by the starting frame are counted too, so two consoles with different
    // starting frames still number the same frame alike.
    const u32 f = g_frame++;
    if (static_cast<s64>(f) < g_sw.from) return;

    // The sum doesn't depend on the order of the list, while the second word hashes the serial ids
    // in list order. Equal sums with unequal order words point to the same actors linked in a
    // different order.
    u32 sum = 0, order = kFnvBasis;
    int count = 0;
    char list[kListChars + 64];
    std::size_t used = 0;
    list[0] = 0;
    for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a)) {
        const bool singled = g_sw.only_id >= 0 && a->profileId == static_cast<u32>(g_sw.only_id);
        u32 h = kFnvBasis;
        h = fnv(h, a->serialId);
        h = fnv(h, a->profileId);
        h = fnv(h, a->state);
        h = fnv(h, static_cast<u32>(a->position.x));
        h = fnv(h, static_cast<u32>(a->position.y));
        h = fnv(h, static_cast<u32>(a->position.z));
        h = fnv(h, (static_cast<u32>(a->rotation[1]) << 16) | a->rotation[0]);
        h = fnv(h, a->rotation[2]);
        h = fnv(h, static_cast<u32>(a->horzSpeed));
        h = fnv(h, static_cast<u32>(a->velocity.y));
        // Bits 3 to 5 of the flags stay out of the hash. The detail line prints the flags
        // unmasked, so its fl field can differ between consoles whose hashes agree.
        h = fnv(h, a->actorFlags & ~0x38u);
        u8 win[kWindowMax];
        const int wn = singled ? window_bytes(a, win) : 0;
        // Window bytes change the actor's hash and with it the frame's sum, so both consoles need
        // the same id and window settings for their lines to compare.
        for (int i = 0; i < wn; ++i) h = fnv(h, win[i]);
        sum += h;
        order = fnv(order, a->serialId);
        ++count;
        // An entry takes at most 31 characters and starts only below kListChars, so the 64 spare
        // bytes hold the last one whole. Actors after that are missing from the list but still
        // count in both hashes.
        if (g_sw.level >= 2 && used < kListChars) {
            const int w = std::snprintf(list + used, sizeof list - used, " %u:%u:%08x", a->serialId,
                                        static_cast<u32>(a->profileId), h);
            if (w > 0) used = used + static_cast<std::size_t>(w) < sizeof list ? used + static_cast<std::size_t>(w)
                                                                                : sizeof list - 1;
        }
        if (g_sw.level >= 3 || singled) {
            char hex[2 * kWindowMax + 1] = "";
            for (int i = 0; i < wn; ++i) std::snprintf(hex + 2 * i, 3, "%02x", win[i]);
            std::fprintf(stderr, "[dh+] f%d uid=%u id=%u al=%u pos=%d,%d,%d ang=%d,%d,%d spd=%d,%d fl=%08x h=%08x%s%s\n",
                         static_cast<int>(f), a->serialId, static_cast<u32>(a->profileId), static_cast<u32>(a->state),
                         a->position.x, a->position.y, a->position.z, a->rotation[0], a->rotation[1], a->rotation[2],
                         a->horzSpeed, a->velocity.y, a->actorFlags, h, wn ? " w=" : "", hex);
        }
    }
    CommsStatus s;
    comms_status_get(&s);
    std::fprintf(stderr, "[dh] f%d n=%d w=%08x o=%08x rounds=%llu slot=%d\n", static_cast<int>(f), count, sum, order,
                 static_cast<unsigned long long>(s.rounds), s.slot);
    if (g_sw.level >= 2) std::fprintf(stderr, "[dh=] f%d%s\n", static_cast<int>(f), list);
}

// This is the number the next hashed frame will get, not that of the last one printed.
u32 state_hash_frame_get() { return g_frame; }
void state_hash_frame_set(u32 frame) { g_frame = frame; }

void state_hash_reset_for_tests() {
    // Clearing the switches clears the read mark as well, so the next frame reads the environment
    // again.
    g_sw = HashSwitches{};
    g_frame = 0;
}
