#include "src/scenes/hosted_scene_seat.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/units/scene_unit.h"
#include "src/framework/fbase.h"
#include "src/framework/heap.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/scenes/title_scene.h"
#include "src/scenes/scene_handover.h"
#include "src/scenes/scenes_services.h"

namespace {

using namespace slot;

// ---- The shared base-slot bodies ----

bool before_init(void* self) { return dScQVNT_c_BeforeInitResources(static_cast<dScene_c*>(self)); }
bool before_behavior(void* self) {
    fBase_c* scene = static_cast<fBase_c*>(self);
    const bool open = scene_before_behavior_body(scene);
    title_gate_report("beh", self, open);
    return open;
}
void after_behavior(void*, s32) { ++scene_run_counters().after_behavior; }
bool before_render(void* self) {
    const bool open = static_cast<dScene_c*>(self)->BeforeRender();
    title_gate_report("ren", self, open);
    return open;
}

// The scene tables in the image when the game's data gives none: one per
// scene row that names its table's key, in id order, and a spare for any
// other id.
struct SceneTables {
    ProcessSeat own[kSceneOwnTables];
    ProcessSeat spare;
};
VX_IMAGE_BAND_OBJECT(SceneTables, vx_scene_tables, 576);

// A word the fill left raw is a cartridge address (or nothing) that no host
// body answers: a call through it would jump into nowhere. The slots the
// cartridge gives from the scene base (every one but those the scene seats
// itself) take the scene base's host bodies instead; the scene's own slots are
// put after this.
void base_slots_over_raw(ProcessSeat& table, const u32* before) {
    ProcessSeat base = scene_base_seat();
    base.word[3] = dscene_seat().word[3];
    for (int k : {1, 2, 3, 4, 5, 7, 8, 10, 11, 13, 14, 15})
        if (table.word[k] == before[k]) table.word[k] = base.word[k];
}

}  // namespace

void scene_base_slots_into(ProcessSeat& t) {
    const ProcessSeat& scene = dscene_seat();
    t.put<BeforeInitResources>(&before_init);
    t.put<AfterInitResources>(entry<AfterInitResources, &dBase_c::AfterInitResources>);
    t.word[4] = scene.word[4];
    t.word[5] = scene.word[5];
    t.put<BeforeBehavior>(&before_behavior);
    t.put<AfterBehavior>(&after_behavior);
    t.put<BeforeRender>(&before_render);
    t.put<AfterRender>(empty<AfterRender>);
    t.put<Virtual34>(entry<Virtual34, &fBase_c::Virtual34>);
    t.put<Virtual38>(entry<Virtual38, &fBase_c::Virtual38>);
    t.put<OnHeapCreated>(returns<OnHeapCreated, true>);
}

// The scene-fill address table's rows, in its order (hal/level's
// port_scene_fill_rom): each is the cartridge's body of one slot the scene
// classes share. -1 is the shared body that answers 1.
constexpr int kFillRowSlot[13] = {-1, 15, 14, 13, 5, 4, 3, 2, 11, 10, 8, 7, 1};

u32 scene_fill_rom_body(int row) {
    if (row < 0 || row >= 13) return 0;
    const int slot = kFillRowSlot[row];
    if (slot < 0) return p32_narrow(reinterpret_cast<const void*>(&DefaultSlotReturnOne));
    ProcessSeat base = scene_base_seat();
    base.word[3] = dscene_seat().word[3];
    return base.word[slot];
}

const ProcessSeat& scene_base_seat() {
    static const ProcessSeat seat = [] {
        ProcessSeat t{};
        scene_base_slots_into(t);
        return t;
    }();
    return seat;
}

ProcessSeat& image_scene_table(u16 id) {
    SceneTables& band = vx_scene_tables;
    const SceneEntry* row = scene_class_row(id);
    if (!row || row->table_key == scene_detail::kNoTableKey) return band.spare;
    if (u8* bound = data_bound(row->table_key).home) return *reinterpret_cast<ProcessSeat*>(bound);
    return band.own[row->table_place];
}

fBase_c* hosted_scene_new(std::size_t size, u16 scene) {
    void* block = Memory::operator_new(size);
    if (!block) return nullptr;
    fBase_c* process = new (block) fBase_c;
    seat_bind(process, image_scene_table(scene));
    process->flags |= 0x05;
    return process;
}

bool hosted_scene_fill(u16 scene, int expected, const char* shape_line, bool* seated) {
    ProcessSeat& table = image_scene_table(scene);
    u32 before[18];
    std::memcpy(before, table.word, sizeof before);
    const int raw = port_scene_fill_rom(table.word, 18);
    base_slots_over_raw(table, before);
    if (*seated) return false;
    *seated = true;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (raw != expected) std::fprintf(stderr, shape_line, static_cast<unsigned>(raw));
#pragma GCC diagnostic pop
    return true;
}
