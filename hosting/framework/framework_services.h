// What the framework class tables and their entries use: the small framework
// classes' tables in the image (image seats under their keys,
// hosting/framework/framework_tables.cpp), and of services not all built yet
// the further dBase_c host table, their methods and destructors, the process lists' steps, and the few
// fields the C entries read. Their owners provide the bodies; until then
// stand-ins in seams/ do (seams/README.md names the files).
#pragma once

#include "hosting/framework/heap_seat.h"
#include "hosting/models/model_services.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/seat_services.h"
#include "hosting/types.h"

// ---- Collision meshes and shapes ----

// The collision mesh table (dBgW_Kc) and the moving collision mesh table
// (dBgW_KcMbg, a copy of the first made by a static initialiser), 13 words.
CollisionMeshSeat& image_collision_mesh_table();
CollisionMeshSeat& image_moving_mesh_table();
// The moving mesh's methods (receiver first; src/collision/image_table_bodies.cpp).
void* mesh_destroy_and_free(void* mesh);
void mesh_triangle_query(void* mesh, u32 n, void* out);     // word 3
void mesh_triangle_query2(void* mesh, u32 n, void* out);    // words 4 and 5
u32 mesh_detect_ground(void* mesh, void* checker);          // word 6
u32 mesh_detect_line(void* mesh, void* checker);            // word 7
u32 mesh_detect_sphere(void* mesh, void* checker);          // word 8
u32 moving_mesh_slot10(void* mesh, void* a, void* b, void* c, u32 d, u32 e);
u16 mesh_angle_change(const void* mesh);                    // word 10
u32 mesh_movement(void* mesh, void* out);                   // words 11 and 12
// The carry callback a mesh holds, called (mesh, then the word-9 arguments).
using MeshCallback = u32 (*)(void* mesh, void* a, void* b, void* c, u32 d, u32 e);
MeshCallback mesh_callback(const void* mesh);
// The moving-collider scratch block and its two members.
struct MovingColliderScratch {
    const void* start;
    const void* first;   // at +16 when contiguous
    const void* second;  // at +84 when contiguous
};
MovingColliderScratch moving_collider_scratch();

// The seven collision shape classes with two-word destructor groups.
enum class ShapeTable : u8 { dBgCh, dBgCh_Actr, dBgCh_Gnd, dBgCh_Lin, dBgCh_SphCrr, dBgPi, dM3dGSph };
inline constexpr int shape_table_count = 7;
SmallSeat<2>& image_shape_table(ShapeTable table);
// A shape's destructor: destroy, and with `free` destroy-and-free; returns
// the object.
void* shape_destroy(ShapeTable table, void* shape, bool free);

// ---- Heaps ----

// The expanding heap's table in the image, its allocator and the largest
// block the allocator could hand out at an alignment.
ExpandingHeapSeat& image_expanding_heap_table();
void* heap_allocator(Heap* heap);
u32 heap_largest_free_block(void* allocator, u32 alignment);

// ---- Models ----

// A model class's destructor (destroy, or destroy-and-free with `free`).
void* model_class_destroy(ModelTable table, Model* model, bool free);
// ShadowModel's own slot-2 method.
void shadow_model_set_file(Model* model, void* file, s32 a, s32 b);
// The blend animation's own methods and where its embedded animation member
// lies.
void blend_anim_set_file(Model* model, void* file, s32 a, s32 b);
void blend_anim_update_verts(Model* model);
void blend_anim_virtual10(Model* model, const fx32* root);
void blend_anim_render(Model* model, const fx32* scale);
void blend_anim_virtual18(Model* model, const fx32* root, const fx32* scale);
u32 blend_anim_member_offset();

// ---- Process bases ----

// The fBase_c and dBase_c image tables and the further dBase_c host table (a
// host seat: the host's own storage).
ProcessSeat& image_fbase_table();
ProcessSeat& image_dbase_table();
ProcessSeat& dbase_host_table();
void cshim_fBase_c_Dtor(fBase_c* process);
void cshim_dBase_c_Dtor(fBase_c* process);

// ---- Hit cylinders ----

// dCcAc_c (pos false) and dCcAcPos_c (pos true) tables, four words.
SmallSeat<4>& image_hit_cylinder_table(bool pos);
void* hit_cylinder_destroy(bool pos, void* cylinder, bool free);
// dCcAc_c: the address of its owner's position; dCcAcPos_c: its own word 2;
// both: the field of the owner record the shared getter returns.
const fx32* hit_cylinder_owner_position(void* cylinder);
u32 hit_cylinder_pos_word2(void* cylinder);
u32 hit_cylinder_owner_field(void* cylinder);
// The dCcPos_c table (four words) and what it points at: the destroy (which
// unlinks the cylinder), the address of its own position, and no owner (0).
SmallSeat<4>& image_pos_hit_cylinder_table();
void* pos_hit_cylinder_destroy(void* cylinder, bool free);
u32 pos_hit_cylinder_position(void* cylinder);

// ---- Process lists ----

// The framework's step of process list `list` (0-3: cleanup, create,
// behaviour, render) on the process its walk hands it, through the list
// canary; the quarantine runner's step (the fifth: the scene tree's pass).
// src/framework/process_list_step_bodies.cpp.
void process_list_canary_step(int list, void* process);
void quarantine_runner_step(void* process);

// ---- What the C entries read ----

// The actor's flag-bit number (negative for none), the current level part's
// 16 flag words (null for a level of no part;
// src/stage/level_counters.cpp), the polygon information of a
// background checker (null when none), and the level's path table (6-byte
// records).
s8 dactor_level_flag_bit(const dActor_c* actor);
u32* level_part_flag_words();
const u32* bg_checker_polygon_info(const void* checker);
u8* level_path_table();
