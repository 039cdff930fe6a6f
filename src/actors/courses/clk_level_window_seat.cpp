// The level-data seat of ov065: eight words of ov065's data name collision
// attribute blocks and texture-scroll descriptors of ov035, the clock tower's
// module. On every level mount the seat points them at those blocks on the
// clock tower's level and puts the cartridge's raw words back on every other.
// A word that holds neither, or a block that is not what its word names,
// ends the run.
#include <cstdio>
#include <cstring>

#include "host/settings/env_switch.h"
#include "hosting/overlays/overlay_services.h"
#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "platform/fatal.h"

namespace {

constexpr int kClockTowerLevel = 27;
constexpr u32 kClpsMagic = 0x53504C43;  // 'CLPS', little-endian

struct WindowRow {
    const char* storage;
    u32 offset;
    bool clps;  // a CLPS block, else an animation descriptor
    const char* what;
};
constexpr WindowRow kRows[8] = {
    {"data_ov065_0211cfd8", 0x0, true, "CLPS ids 108/109"},
    {"data_ov065_0211cfd8", 0xc, true, "CLPS ids 108/109"},
    {"data_ov065_0211d16c", 0x0, false, "anim descriptor id 111"},
    {"data_ov065_0211d16c", 0x4, false, "anim descriptor id 112"},
    {"data_ov065_0211d19c", 0x0, true, "CLPS"},
    {"data_ov065_0211d19c", 0xc, true, "CLPS"},
    {"data_ov065_0211d364", 0x0, true, "CLPS ids 114/115"},
    {"data_ov065_0211d364", 0xc, true, "CLPS"},
};

u32 read32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// Why the block `block` may be seated (its reason text in `why`); a block
// that may not ends the run.
void check_block(const WindowRow& r, const u8* block, u32 word, char* why, std::size_t size) {
    const GameDataSpan span = game_data_span(block);
    const std::size_t room = span.begin ? static_cast<std::size_t>(span.end - block) : 0;
    if (r.clps) {
        const u32 magic = room >= 4 ? read32(block) : 0;
        if (magic != kClpsMagic)
            fatal("FATAL: Ttc level-data seat: %s+%#x now names %08x for %s, but that storage reads magic %08x, wanted "
                  "'CLPS' %08x\n",
                  r.storage, r.offset, word, r.what, magic, kClpsMagic);
        u16 entry = 0, count = 0;
        if (room >= 8) {
            std::memcpy(&entry, block + 4, 2);
            std::memcpy(&count, block + 6, 2);
        }
        if (entry != 8 || count < 1 || count > 2)
            fatal("FATAL: Ttc level-data seat: %s+%#x now names %08x for %s, but that storage reads header "
                  "entrySize=%u count=%u, every ov035 block is 8/1..2\n",
                  r.storage, r.offset, word, r.what, unsigned(entry), unsigned(count));
        std::snprintf(why, size, "'CLPS' entrySize=%u count=%u", unsigned(entry), unsigned(count));
        return;
    }
    const u32 frames = room >= 4 ? read32(block) : 0;
    if (frames == 0)
        fatal("FATAL: Ttc level-data seat: %s+%#x now names %08x for %s, but that storage reads frame count 0 -- the "
              "divide-by-zero shape\n",
              r.storage, r.offset, word, r.what);
    std::snprintf(why, size, "frames=%u", unsigned(frames));
}

}  // namespace

void clk_seat_bind(int level) {
    static const bool trace = switch_present("VORNAX_TRACE_CLKSEAT");
    const bool seat = level == kClockTowerLevel;
    // The cartridge's raw word of each row; a build without them, or without
    // a row's storage, carries no such word to seat or release.
    const u32* raw = data_binding<const u32>("clk.level_window_raw_words");
    int written = 0, right = 0;
    for (u32 i = 0; i < 8 && raw; ++i) {
        const WindowRow& r = kRows[i];
        const GameDataObject* o = game_data_object(r.storage);
        if (!o || r.offset + 4 > o->size) continue;
        u8* at = o->home + r.offset;
        const u32 now = read32(at);
        u8* block = static_cast<u8*>(game_data_at(raw[i]));
        const u32 seated = block ? p32_narrow(block) : raw[i];
        if (now != raw[i] && now != seated)
            fatal("FATAL: Ttc level-data seat: %s+%#x holds %08x on level %d; the ROM says %08x and this seat writes "
                  "%08x or %08x -- WRONG BYTES\n",
                  r.storage, r.offset, now, level, raw[i], raw[i], seated);
        const u32 want = seat ? seated : raw[i];
        char why[64];
        std::snprintf(why, sizeof why, "raw, level %d provides no such block", level);
        if (seat && block) check_block(r, block, want, why, sizeof why);
        if (now == want) {
            ++right;
        } else {
            for (int b = 0; b < 4; ++b) at[b] = static_cast<u8>(want >> (8 * b));
            ++written;
        }
        if (trace)
            std::fprintf(stderr, "  [clk-seat] %s+%#-4x = %08x -> %s  (%s, %s)\n", r.storage, r.offset, want, r.what,
                         why, now == want ? "held" : seat ? "seated" : "released");
    }
    std::fprintf(stderr, "  [clk-seat] level %d: 8 ov065 level-window reads %s (%d written, %d already right)%s\n", level,
                 seat ? "SEATED onto ov035" : "RELEASED to raw", written, right, seat ? ", all readbacks verified" : "");
}
