// Each actor overlay's own set-up, run by the actor overlays' mount right
// after the overlay's state mounts: the state seats and static initialisers of
// the overlay's units, by overlay number. An overlay without a row has no
// set-up of its own in this program: its classes are not built, so there is
// nothing of theirs to check, seat or construct.
#include "hosting/states/state_services.h"
#include "src/actors/castle/trapdoor.h"
#include "src/actors/courses/course1_unit_b.h"
#include "src/actors/courses/desert_units.h"
#include "src/actors/courses/fortress_objects.h"
#include "src/actors/courses/key.h"
#include "src/actors/courses/object_module_unit.h"
#include "src/actors/enemy/spider_eye_unit.h"

namespace {

struct OverlaySetup {
    int module;
    void (*setup)();
};

// The overlays whose units are built, with the once-only set-up their seat
// builders also run first.
constexpr OverlaySetup kSetups[] = {
    {10, trapdoor_record_seat},  // the trapdoor flaps' five state records
    {15, ov015b_unit_init},      // the knock-down plank's state cells, the platforms' files
    {62, ov062_unit_init},       // Heftrog's and Pilfro's state cells, the arena cell
    {66, ov066_module_setup},    // the desert boss module's file references
    {71, ov071_unit_init},       // the spider's and the giant eye's state cells and rows
    {89, ov089_unit_init},       // the key module's files, its routine records copied and checked
    {91, ov091_unit_init},       // the arrow path lift's and Gustel's state cells
};

}  // namespace

void actor_overlay_setup(int module) {
    for (const OverlaySetup& row : kSetups)
        if (row.module == module) row.setup();
}
