// The versus entry's graph callback: once a frame, before the display
// registers are written, the sub BG2 screen base is set from the mode, a
// queued compressed map is decoded into the sub BG2 map, and the bound
// scene's icons are drawn.
#include "hosting/image_band.h"
#include "hosting/p32.h"
#include "qvo/io/io.h"
#include "src/twod/twod_game.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_seat_rows.h"
#include "src/versus/vs_entry_services.h"

namespace {
constexpr u32 kSubBg2Control = 0x0400100C;
using Callback = dScEntry_c::graphCallback_c;

s32 slot_none(void*) { return 1; }
s32 slot_graph(void* self) { return static_cast<Callback*>(self)->GraphCallback2(); }
VsGraphSeat g_graph_seat = [] {
    VsGraphSeat s{};
    for (u32& w : s.word) w = p32_narrow(reinterpret_cast<const void*>(&slot_none));
    s.put<slot::GraphCallback2>(&slot_graph);
    return s;
}();
}  // namespace

VX_IMAGE_BAND_OBJECT(Callback, vornax_band_vs_graph_callback, 16);
Callback& vs_graph_callback() { return vornax_band_vs_graph_callback; }

VsGraphSeat& vs_graph_seat() { return g_graph_seat; }

u32 vs_graph_host_word(int slot) {
    if (slot < 0 || slot > 3) return 0;
    return p32_narrow(reinterpret_cast<const void*>(slot == 2 ? &slot_graph : &slot_none));
}

void vs_graph_seat_sinit() {
    for (int k = 0; k < 4; ++k)
        g_graph_seat.word[k] = vs_seated_word(k == 2 ? "graph.callback" : "graph.default", vs_graph_host_word(k));
}

// The queued map is kept: the set-up binds the callback after its first
// state's entry, which may have queued one (a rematch's stage select); it is
// decoded and its block given back at the first vertical blank.
void VsGraphBind(Callback* callback, dScEntry_c* scene, u32 mode) {
    seat_bind(callback, g_graph_seat);
    callback->scene = scene;
    callback->mode = mode;
}

void StoreFourthWord(Callback* callback, u32 mode) { callback->mode = mode; }

void VsGraphQueueMap(Callback* callback, const void* map) {
    if (!callback->queuedMap) callback->queuedMap = map;
}

s32 Callback::GraphCallback2() {
    const u32 control = io_read(kSubBg2Control, 2);
    io_write(kSubBg2Control, (control & ~0x1F00u) | ((mode & 0x1F) << 8), 2);
    if (queuedMap) {
        const u32 map = queuedMap.raw;
        vs_uncompress_map(map, G2S::GetBG2ScrPtr());
        vs_free_map(map);
        queuedMap = nullptr;
    }
    if (dScEntry_c* s = scene.get()) {
        const int count = icon_count(s);
        for (int i = 0; i < count; ++i) slot_call<slot::IconRender>(&s->icons[i]);
    }
    return 1;
}
