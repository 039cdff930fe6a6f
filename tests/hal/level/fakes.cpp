// What the level and scene paths' cases see of the game: the calls noted on
// their way to their own bodies, and the worlds the cases stand up.
#include "tests/hal/level/fakes.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "hal/level/level_boot.h"
#include "hal/level/level_services.h"
#include "hal/sdat/sound.h"
#include "hosting/seats/stage_seat.h"
#include "platform/fixed_memory.h"
#include "platform/low_arena.h"
#include "src/title/engine_record.h"
#include "src/title/sprite_set.h"
#include "src/fader/fader.h"
#include "src/framework/actor.h"
#include "src/framework/framework.h"
#include "render/twod/twod_services.h"
#include "src/twod/twod_game.h"
#include "hosting/romdata/romdata_build.h"
#include "hosting/seats/hosted_scene_services.h"
#include "src/scenes/debug_level_select.h"
#include "hosting/init/static_inits.h"
#include "hosting/static_init.h"
#include "tests/support/synthetic_set.h"
#include "tests/support/world_cart_environment.h"
#include "test_wraps.h"

namespace {

void note(const char* what) { std::fprintf(stderr, "<note> %s\n", what); }

}  // namespace

Heap* game_heap_setup() {
    // The sound's 1 MiB comes out of it when a frame starts the sound.
    constexpr u32 kBytes = 4 << 20;
    auto* region = static_cast<u8*>(low_map(kBytes));
    allocator_root_list().Init(offsetof(AllocatorHead, link));
    Heap* heap = ExpandingHeap::CreateInPlace(region, kBytes);
    Memory::gameHeapPtr() = heap;
    Memory::defaultHeapPtr() = heap;
    ProcessManager::SeatLists();
    return heap;
}

CurrentStageSlot& CurrentStageSlot::operator=(void* stage) {
    stage_current_slot() = static_cast<Stage*>(stage);
    return *this;
}
CurrentStageSlot::operator void*() const { return stage_current_slot(); }

LevelFakes& fakes() {
    static LevelFakes f;
    return f;
}

// The sound drain below goes on to its own body, which starts the sound from
// a cartridge mounted before the first case.
namespace {
[[maybe_unused]] ::testing::Environment* const g_world_cart = world_cart_before_the_cases();
}  // namespace

// The OAM walk probe, noted on its way to its own body.
extern "C" {
int REAL_oam_walk_probe();
int WRAP_oam_walk_probe() {
    note("oam_walk_probe");
    return REAL_oam_walk_probe();
}
}
// ---- The hosted scenes ----

void scene_game_data() {
    romdata_apply(synthetic_set().blob.data());
    port_rom_entry_ctors();
    static_initialiser_stage();
}

SpawnInfo* scene_record(u16 id) { return hosted_scene_profile(id); }

// The debug level select's behaviour is its own; each run is counted on its
// way, and the case's hook sees the count.
extern "C" {
s32 REAL_dScDbgLvlSel_c_Behavior(dScDbgLvlSel_c* self);
s32 WRAP_dScDbgLvlSel_c_Behavior(dScDbgLvlSel_c* self) {
    const s32 r = REAL_dScDbgLvlSel_c_Behavior(self);
    ++fakes().scene_behaviors;
    if (fakes().on_behavior) fakes().on_behavior(fakes().scene_behaviors);
    return r;
}
}

void installed_fader_set(int value) {
    if (value < 0) {
        fader_words().current = 0;
        return;
    }
    static Fader* fader = [] {
        auto* f = static_cast<Fader*>(low_alloc(sizeof(FaderBrightness), 16, "test fader"));
        FaderBrightness_Construct(static_cast<FaderBrightness*>(f));
        return f;
    }();
    fader->value = value;
    fader_words().current = p32_narrow(fader);
}

// The scene step's sprite hiding: counted on its way to the game's own body.
extern "C" {
void REAL_OAM_HideAll();
void WRAP_OAM_HideAll() {
    ++fakes().oam_hides;
    REAL_OAM_HideAll();
}
}

void actor_list_set(const std::vector<u32>& owners) {
    ActorListNode* previous = nullptr;
    actor_list_head() = nullptr;
    for (u32 owner : owners) {
        auto* node = static_cast<ActorListNode*>(low_alloc(sizeof(ActorListNode), 16, "test actor list node"));
        node->owner = P32<dActor_c>::from_raw(owner);
        node->prev = previous;
        node->next = nullptr;
        if (previous)
            previous->next = node;
        else
            actor_list_head() = node;
        previous = node;
    }
    actor_list_tail() = previous;
}
std::vector<u32> actor_list_owners() {
    std::vector<u32> out;
    for (ActorListNode* n = actor_list_head(); n && out.size() < 64; n = n->next.get()) out.push_back(n->owner.raw);
    return out;
}

u8* fake_title_record(u32 bytes) {
    if (bytes < sizeof(title::TitleEngineRecord)) bytes = sizeof(title::TitleEngineRecord);
    auto* block = static_cast<u8*>(low_alloc(bytes, 16, "test title record"));
    std::memset(block, 0, bytes);
    title::title_engine_words().record = reinterpret_cast<title::TitleEngineRecord*>(block);
    return block;
}
void fake_title_shadows(u8* a, u8* b) {
    if (!title::title_engine()) fake_title_record();
    auto* set = static_cast<title::SpriteSet*>(low_alloc(sizeof(title::SpriteSet), 16, "test sprite set"));
    std::memset(set, 0, sizeof *set);
    set->buffers[0] = reinterpret_cast<title::SpriteEntry*>(a);
    set->buffers[1] = reinterpret_cast<title::SpriteEntry*>(b);
    title::title_engine()->sprites = set;
}
bool title_trace_view(TitleTraceView* out) {
    if (!fakes().title_trace) return false;
    *out = *fakes().title_trace;
    return true;
}

// ---- The scene frame's probes: noted on their way to the game's own bodies ----

extern "C" {
void REAL_mg_results_probe(int frame);
void WRAP_mg_results_probe(int frame) {
    std::fprintf(stderr, "<note> mg_results_probe %d\n", frame);
    REAL_mg_results_probe(frame);
}
void REAL_mg_results_watch(int frame);
void WRAP_mg_results_watch(int frame) {
    std::fprintf(stderr, "<note> mg_results_watch %d\n", frame);
    REAL_mg_results_watch(frame);
}
void REAL_doodle_probe(int frame, const char* label);
void WRAP_doodle_probe(int frame, const char* label) {
    std::fprintf(stderr, "<note> doodle_probe %d %s\n", frame, label);
    REAL_doodle_probe(frame, label);
}
}

// The sub screen's present, noted on its way to its own body.
extern "C" {
void REAL_subscreen_scene_present(u32* picture, int width, int height);
void WRAP_subscreen_scene_present(u32* picture, int width, int height) {
    std::fprintf(stderr, "<note> subscreen_scene_present %s %dx%d\n", picture ? "picture" : "null", width, height);
    REAL_subscreen_scene_present(picture, width, height);
}
}
