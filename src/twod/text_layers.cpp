// The text layers' memory in video memory, where the background control
// registers put it: layer 0 is engine A's BG3, 1 engine B's BG1, 2 engine A's
// BG1 and 3 engine B's BG0. Character memory is the 64 KiB a text
// background's tile numbers reach (1024 tiles of 64 bytes) from the layer's
// character base, cut at the end of its engine's background memory; the screen
// is the background's map at its screen base (2, 4 or 8 KiB by the size bits).
#include <cstdint>

#include "qvo/io/io.h"
#include "src/message/text_services.h"

namespace {

inline constexpr u32 kMainDispcnt = 0x04000000;
inline constexpr u32 kMainBgcnt = 0x04000008, kSubBgcnt = 0x04001008;
inline constexpr u32 kCharBytes = 0x10000;
// Each engine's background memory: 512 KiB for engine A, 128 KiB for engine B.
inline constexpr u32 kMainBgBase = 0x06000000, kMainBgEnd = 0x06080000;
inline constexpr u32 kSubBgBase = 0x06200000, kSubBgEnd = 0x06220000;
// The video memory's row of the fixed ranges, and the registers' row.
inline constexpr int kVideoRow = 3, kRegisterRow = 1;

struct LayerPlace {
    bool sub;  // engine B
    int bg;
};

bool place_of(int layer, LayerPlace* place) {
    static constexpr LayerPlace kPlaces[4] = {{false, 3}, {true, 1}, {false, 1}, {true, 0}};
    if (layer < 0 || layer > 3) return false;
    *place = kPlaces[layer];
    return true;
}

bool memory_up() { return io_range_held(kVideoRow) && io_range_held(kRegisterRow); }

u32 bgcnt(const LayerPlace& p) { return static_cast<u32>(io_read((p.sub ? kSubBgcnt : kMainBgcnt) + 2 * p.bg, 2)); }
u32 dispcnt() { return static_cast<u32>(io_read(kMainDispcnt, 4)); }
u32 engine_end(const LayerPlace& p) { return p.sub ? kSubBgEnd : kMainBgEnd; }

TextMemory view(u32 address, u32 end, u32 wanted) {
    if (address >= end) return {nullptr, 0};
    const u32 room = end - address;
    return {reinterpret_cast<u8*>(std::uintptr_t{address}), wanted < room ? wanted : room};
}

}  // namespace

TextMemory text_layer_chars(int layer) {
    LayerPlace p{};
    if (!place_of(layer, &p) || !memory_up()) return {nullptr, 0};
    const u32 base = (bgcnt(p) >> 2) & 0xF;
    const u32 block = p.sub ? 0 : ((dispcnt() >> 24) & 7) * 0x10000;
    const u32 address = (p.sub ? kSubBgBase : kMainBgBase) + block + base * 0x4000;
    return view(address, engine_end(p), kCharBytes);
}

TextMemory text_layer_screen(int layer) {
    LayerPlace p{};
    if (!place_of(layer, &p) || !memory_up()) return {nullptr, 0};
    const u32 control = bgcnt(p);
    const u32 block = p.sub ? 0 : ((dispcnt() >> 27) & 7) * 0x10000;
    const u32 address = (p.sub ? kSubBgBase : kMainBgBase) + block + ((control >> 8) & 0x1F) * 0x800;
    static constexpr u32 kMapBytes[4] = {0x800, 0x1000, 0x1000, 0x2000};
    return view(address, engine_end(p), kMapBytes[(control >> 14) & 3]);
}
