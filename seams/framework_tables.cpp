// Stand-ins for the framework class tables that the first level bring-up seats
// (collision meshes and shapes, heap size slots, models, the process base
// destructor slots, the hit cylinders) until they are built: nothing is seated.

#include "hosting/seats/seat_services.h"
#include "seams/weak.h"

WEAK void seat_moving_mesh_table() {}
WEAK void seat_collision_shape_tables() {}
WEAK void seat_heap_size_slots() {}
WEAK void seat_model_tables() {}
WEAK void seat_process_base_dtor_slots() {}
WEAK void seat_pos_hit_cylinder_table() {}
