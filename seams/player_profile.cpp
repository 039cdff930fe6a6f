// Stand-ins for the player profile until it is built: its binding rows live in
// memory for the run, start empty without custom bindings, and are not saved.

#include "host/startup/session_services.h"
#include "render/input/input_services.h"
#include "seams/weak.h"

namespace {
struct ProfileBindings {
    bool custom = false;
    s32 rows[kProfileBindingRows][kProfileBindingCells] = {};
};
ProfileBindings& profile() {
    static ProfileBindings p;
    return p;
}
bool in_table(int row, int cell) {
    return row >= 0 && row < kProfileBindingRows && cell >= 0 && cell < kProfileBindingCells;
}
}  // namespace

WEAK bool profile_custom_bindings() { return profile().custom; }
WEAK void profile_set_custom_bindings(bool on) { profile().custom = on; }
WEAK s32 profile_binding_cell(int row, int cell) { return in_table(row, cell) ? profile().rows[row][cell] : 0; }
WEAK void profile_set_binding_cell(int row, int cell, s32 code) {
    if (in_table(row, cell)) profile().rows[row][cell] = code;
}
WEAK void profile_save() {}
WEAK const char* profile_player_palette(int) { return ""; }
