// The minigame scene base: its construction and destruction, the framework's
// words (the current minigame, the work buffer, the graph callback object)
// and the getters every framework helper reads the current minigame by.
#include "src/minigames/framework/mg_base.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hosting/image_band.h"
#include "hosting/init/init_services.h"
#include "hosting/modules/module_data.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/seat_services.h"
#include "src/framework/graph_callback.h"
#include "src/framework/heap.h"
#include "src/minigames/framework/launch_row.h"
#include "src/minigames/framework/mg_base_services.h"
#include "src/minigames/framework/mg_current.h"
#include "src/minigames/framework/mg_scores.h"

namespace {

constexpr int kFrameworkModule = 4;
constexpr u32 kCurrentMinigame = 0x020beb68;  // the module's current-minigame pair
constexpr u8 kConstructFlags = 0x05;           // process flag bits 0 and 2
constexpr u16 kShortBlinkScenes[] = {365, 366, 386, 389};
constexpr u32 kShortBlink = 60, kLongBlink = 120;

VX_IMAGE_BAND_OBJECT(MgFrameworkWords, vx_mg_framework_words, 32);

bool told_name_text;

// The name text of a name-text index; 0 (with one line) past the table.
u16 name_text_of(u32 index) {
    const DataTable<u16> texts = data_table<u16>("minigame.name_texts");
    if (index < texts.count) return texts[index];
    if (!told_name_text) {
        told_name_text = true;
        std::fprintf(stderr, "[mg] name-text index %u is past the %u entries of the framework's name-text table; text 0\n",
                     static_cast<unsigned>(index), static_cast<unsigned>(texts.count));
    }
    return 0;
}

u32 blink_limit_of(u16 scene) {
    for (u16 id : kShortBlinkScenes)
        if (scene == id) return kShortBlink;
    return kLongBlink;
}

Heap* game_heap_of() { return static_cast<Heap*>(Memory::game_heap()); }

// ---- The graph callback's hooks ----

dScMgBase_c* hook_target(void* self) {
    return static_cast<dScMgBase_c::graphCallback_c*>(self)->target.get();
}
s32 hook0(void* self) {
    if (dScMgBase_c* t = hook_target(self)) slot_call<mg_slot::GraphHook0>(t);
    return 1;
}
s32 hook1(void* self) {
    if (dScMgBase_c* t = hook_target(self)) slot_call<mg_slot::GraphHook1>(t);
    return 1;
}
s32 hook2(void* self) {
    dScMgBase_c* t = hook_target(self);
    return t ? slot_call<mg_slot::SyncResultsPanel>(t) : 1;
}
s32 hook3(void* self) {
    if (dScMgBase_c* t = hook_target(self)) slot_call<mg_slot::IsPlaying>(t);
    return 1;
}

}  // namespace

// ---- The framework's words ----

MgFrameworkWords& mg_framework_words() { return vx_mg_framework_words; }

MgCurrentPair& mg_current_pair() {
    if (u8* home = module_address_home(kFrameworkModule, kCurrentMinigame, sizeof(MgCurrentPair)))
        return *reinterpret_cast<MgCurrentPair*>(home);
    return vx_mg_framework_words.current;
}

// A pointer whose record does not lie in held memory (a word the cartridge's
// data left there, say) is no minigame.
dScMgBase_c* mg_current_minigame() {
    const u32 scene = mg_current_pair().scene;
    if (!scene || !mg_scene_record_is_held(scene, sizeof(dScMgBase_c))) return nullptr;
    return p32_widen<dScMgBase_c>(scene);
}

// ---- The work buffer ----

void* MgGetWorkBuffer() { return vx_mg_framework_words.workBuffer.get(); }

bool mg_work_buffer_allocate() {
    MgFrameworkWords& w = vx_mg_framework_words;
    if (w.workBuffer) return false;
    void* block = Memory::AllocFromHeap(kMgWorkBufferBytes, 4, game_heap_of());
    w.workBuffer = static_cast<u8*>(block);
    return block != nullptr;
}

bool mg_work_buffer_free() {
    MgFrameworkWords& w = vx_mg_framework_words;
    u8* block = w.workBuffer.get();
    if (!block) return false;
    w.workBuffer = nullptr;
    Memory::FreeToHeap(block, game_heap_of());
    return true;
}

// ---- The graph callback ----

dScMgBase_c::graphCallback_c& mg_graph_callback() { return vx_mg_framework_words.callback; }

const MgGraphSeat& mg_graph_seat() {
    static const MgGraphSeat seat = [] {
        MgGraphSeat s{};
        s.word[0] = entry_word(&hook0);
        s.word[1] = entry_word(&hook1);
        s.word[2] = entry_word(&hook2);
        s.word[3] = entry_word(&hook3);
        return s;
    }();
    return seat;
}

void mg_graph_callback_attach(dScMgBase_c* scene) {
    dScMgBase_c::graphCallback_c& cb = mg_graph_callback();
    seat_bind(&cb, mg_graph_seat());
    cb.target = scene;
    game_current_graphics_block_set(&cb);
    // The frame's display gate asks the current callback only through a
    // table the beat knows.
    port_beat_register_graph(const_cast<MgGraphSeat*>(&mg_graph_seat()));
}

void mg_graph_callback_detach() {
    game_current_graphics_block_set(nullptr);
    mg_graph_callback().target = nullptr;
}

// ---- Construction and destruction ----

void dScMgBase_c::Construct(const MgBaseSeat& seat) {
    flags |= kConstructFlags;
    seat_bind(this, seat);
    runDuringFade = 0;
    byteC2 = 1;

    flow = dMgState_c{};
    flow.state = -1;
    flowFreeze = 0;
    dMgPsOpt_c_Construct(&settings);

    panelOpen = 0;
    panelReported = 0;
    panelBlocked = 0;
    quitFadeStarted = 0;
    mg_current_pair().scene = p32_narrow(this);
    launchWord12 = mg_current_launch_row().word[12];

    nameText = name_text_of((param >> 16) & 0xFF);
    param &= 0xFFFFu;

    tallySeen = 0;
    tallyBlink = 0;
    tallyBlinkLimit = blink_limit_of(profileId);
    cycle40 = 0;
    recordAnim = 0;
    score = 0;
    roundResult = 0;
    lastRanked = 0;
    rank = -1;

    highScore = mg_scene_best_record(this);
}

void dScMgBase_c::Destroy() {
    seat_bind(this, mg_base_seat());
    mg_current_pair().scene = 0;
    for (int i = dMgPsOpt_c::kIcons - 1; i >= 0; --i) dMgPsOpt_c_DestroyIcon(&settings, i);
    seat_bind(this, dbase_seat());
    fbase_detail::destroy(this);
}
