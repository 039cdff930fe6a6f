/*
 * Registers the class tables as one game data set. The first mount pairs every table with a
 * binding row and an object that share its name, address and size, then hands the set over. Later
 * mounts and unmounts pass that same set again, so the tables keep their addresses for the whole
 * run.
 */
#include "tests/support/image_tables.h"

#include <cstddef>

#include "hosting/romdata/game_data.h"
#include "hosting/types.h"

namespace {

// The tables' words, in the test program's static storage (below 4 GiB, as
// seat addresses must be).
struct ImageTables {
    u32 default_actor[31], dbgactor_base[32], dcapenemy[31], pushblock[32];
    u32 models[9][14];
    u32 collision_mesh[13], moving_mesh[13];
    u32 shapes[7][2];
    u32 expanding_heap[16], fbase[18], dbase[18];
    u32 hit_cylinders[3][4];
    u32 particle_callbacks[50];
};
alignas(16) ImageTables g_tables;

// Taking the array by reference keeps its length, so sizeof covers the whole table:
// default_actor's 31 words give 124 bytes. A decayed pointer would give only the pointer's size.
template <class T, std::size_t N> DataBindingRow row(DataKeyFor<void> key, T (&words)[N]) {
    const char* name = data_key_name(key.index);
    return {name, name, reinterpret_cast<u8*>(words), static_cast<u32>(sizeof words)};
}

// Each table is its own object of the set (named as its key), so that its
// span is the table alone. Made on the first mount, which may come while the
// program's statics are still being made.
constexpr u32 kRows = 29;
DataBindingRow g_rows[kRows];
GameDataObject g_objects[kRows];
GameDataSet g_set;

void make_rows() {
    const DataBindingRow rows[] = {
        row("seats.default_actor", g_tables.default_actor),
        row("seats.dbgactor_base", g_tables.dbgactor_base),
        row("seats.dcapenemy", g_tables.dcapenemy),
        row("seats.pushblock", g_tables.pushblock),
        row("seats.model.model", g_tables.models[0]),
        row("seats.model.model_base", g_tables.models[1]),
        row("seats.model.animation", g_tables.models[2]),
        row("seats.model.model_anim", g_tables.models[3]),
        row("seats.model.model_anim2", g_tables.models[4]),
        row("seats.model.blend_model_anim", g_tables.models[5]),
        row("seats.model.material_changer", g_tables.models[6]),
        row("seats.model.texture_sequence", g_tables.models[7]),
        row("seats.model.texture_transformer", g_tables.models[8]),
        row("seats.collision_mesh", g_tables.collision_mesh),
        row("seats.moving_mesh", g_tables.moving_mesh),
        row("seats.shape.dbgch", g_tables.shapes[0]),
        row("seats.shape.dbgch_actr", g_tables.shapes[1]),
        row("seats.shape.dbgch_gnd", g_tables.shapes[2]),
        row("seats.shape.dbgch_lin", g_tables.shapes[3]),
        row("seats.shape.dbgch_sphcrr", g_tables.shapes[4]),
        row("seats.shape.dbgpi", g_tables.shapes[5]),
        row("seats.shape.dm3dgsph", g_tables.shapes[6]),
        row("seats.expanding_heap", g_tables.expanding_heap),
        row("seats.fbase", g_tables.fbase),
        row("seats.dbase", g_tables.dbase),
        row("seats.hit_cylinder.ac", g_tables.hit_cylinders[0]),
        row("seats.hit_cylinder.ac_pos", g_tables.hit_cylinders[1]),
        row("seats.hit_cylinder.pos", g_tables.hit_cylinders[2]),
        row("seats.particle_callbacks", g_tables.particle_callbacks),
    };
    // The arrays and the set both count on kRows, so a table added to the list needs kRows raised
    // with it.
    static_assert(sizeof rows / sizeof rows[0] == kRows);
    // The local list ends with this function while the set keeps pointers, so the rows are copied
    // into static storage.
    for (u32 i = 0; i < kRows; ++i) {
        g_rows[i] = rows[i];
        g_objects[i] = {rows[i].symbol, rows[i].home, rows[i].size};
    }
}

}  // namespace

void mount_image_tables() {
    // The static's initialiser runs on the first call only; later calls go straight to the mount.
    static const bool made = [] {
        make_rows();
        g_set = {g_objects, kRows, g_rows, kRows};
        return true;
    }();
    (void)made;
    game_data_mount(&g_set);
}

// The rows stay filled after this, so a later mount can use them without building them again.
void unmount_image_tables() { game_data_unmount(&g_set); }
