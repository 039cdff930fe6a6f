#include "src/scenes/hosted_scene_seat.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/hosted_scene_seats.h"
#include "src/framework/fbase.h"
#include "src/framework/heap.h"
#include "src/framework/scene.h"
#include "src/scenes/scenes_services.h"

namespace {

// The scene tables in the image when the game's data gives none: one per
// hosted scene and a spare for any other id.
struct SceneTables {
    ProcessSeat boot, title, debugLevelSelect, starSelect, versusEntry, gameOver, downloadPlay, spare;
};
VX_IMAGE_BAND_OBJECT(SceneTables, vx_scene_tables, 576);

// A word the fill left raw is a cartridge address (or nothing) that no host
// body answers: a call through it would jump into nowhere. The slots the
// cartridge gives from the scene base (every one but those the scene seats
// itself) take the scene base's host bodies instead; the scene's own slots are
// put after this.
void base_slots_over_raw(ProcessSeat& table, const u32* before) {
    ProcessSeat base{};
    scene_base_slots_into(base);
    base.word[3] = dscene_seat().word[3];
    for (int k : {1, 2, 3, 4, 5, 7, 8, 10, 11, 13, 14, 15})
        if (table.word[k] == before[k]) table.word[k] = base.word[k];
}

}  // namespace

ProcessSeat& image_scene_table(u16 id) {
    SceneTables& own = vx_scene_tables;
    const auto bound = [](ProcessSeat* table, ProcessSeat& otherwise) -> ProcessSeat& {
        return table ? *table : otherwise;
    };
    switch (id) {
        case 0: return bound(data_binding<ProcessSeat>("scenes.tables.boot"), own.boot);
        case 1: return bound(data_binding<ProcessSeat>("scenes.tables.title"), own.title);
        case 2: return bound(data_binding<ProcessSeat>("scenes.tables.debug_level_select"), own.debugLevelSelect);
        case 4: return bound(data_binding<ProcessSeat>("scenes.tables.star_select"), own.starSelect);
        case 6: return bound(data_binding<ProcessSeat>("scenes.tables.versus_entry"), own.versusEntry);
        case 8: return bound(data_binding<ProcessSeat>("scenes.tables.game_over"), own.gameOver);
        case 360: return bound(data_binding<ProcessSeat>("scenes.tables.download_play"), own.downloadPlay);
        default: return own.spare;
    }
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
