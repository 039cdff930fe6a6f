// Stand-ins for the game's collision until it is built: no mesh is loaded, and
// every query, probe and floor height misses.

#include "hal/level/level_boot.h"
#include "hal/memory/memory_helper_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/seats/seat_services.h"
#include "hosting/framework/framework_services.h"
#include "seams/weak.h"
#include "src/game_services.h"



WEAK bool legacy_collision_load(void*, bool) { return false; }
WEAK void* legacy_collision_mesh() { return nullptr; }
WEAK GroundProbeReport ground_probe_at(void*) { return {}; }
WEAK bool collision_floor_height(float, float, float, float, float*, bool*) { return false; }

// The moving mesh answers nothing and holds no callback; the moving-collider
// scratch block is laid out as the game lays it; shapes and hit cylinders have
// nothing to destroy; a checker holds no polygon information.
namespace {
u8 g_moving_collider_scratch[96];
}  // namespace
WEAK void* mesh_destroy_and_free(void* mesh) { return mesh; }
WEAK void mesh_triangle_query(void*, u32, void*) {}
WEAK void mesh_triangle_query2(void*, u32, void*) {}
WEAK u32 mesh_detect_ground(void*, void*) { return 0; }
WEAK u32 mesh_detect_line(void*, void*) { return 0; }
WEAK u32 mesh_detect_sphere(void*, void*) { return 0; }
WEAK u32 moving_mesh_slot10(void*, void*, void*, void*, u32, u32) { return 0; }
WEAK u16 mesh_angle_change(const void*) { return 0; }
WEAK u32 mesh_movement(void*, void*) { return 0; }
WEAK MeshCallback mesh_callback(const void*) { return nullptr; }
WEAK MovingColliderScratch moving_collider_scratch() {
    return {g_moving_collider_scratch, g_moving_collider_scratch + 16, g_moving_collider_scratch + 84};
}
WEAK void* shape_destroy(ShapeTable, void* shape, bool) { return shape; }
WEAK void* hit_cylinder_destroy(bool, void* cylinder, bool) { return cylinder; }
WEAK const fx32* hit_cylinder_owner_position(void*) { return nullptr; }
WEAK u32 hit_cylinder_pos_word2(void*) { return 0; }
WEAK u32 hit_cylinder_owner_field(void*) { return 0; }
WEAK const u32* bg_checker_polygon_info(const void*) { return nullptr; }
