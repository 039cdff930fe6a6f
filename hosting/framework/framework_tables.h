// hosting/framework: the tables of the game framework's small classes
// (collision meshes and shapes, hit cylinders, heaps, models, animations,
// texture helpers and the process bases) seated by the first level bring-up,
// the process lists' step pairs that the image carries seated from the start,
// the publication of the running process-list node, and four C entries kept
// beside them. Calls the rest of hosting, hal/memory's hosted tables and the
// platform layer; the framework's classes not built yet are reached through
// hosting/framework/framework_services.h.
//
// The seat fillers. Start: the first level bring-up runs the collision, heap,
// dBgActor_c, model and process-base fillers once each in its order; the
// actor registry runs seat_hit_cylinder_tables before its rows; a course
// actor class's filler runs seat_model_anim_tables. Stop: none; the tables are
// never torn down. Hooks no register. State: the tables are the image's.
#pragma once

#include <string>

#include "hosting/models/model_seats.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/seat_services.h"

// The collision mesh interface's words as the moving mesh table fills them.
namespace mesh_slot {
using DestroyAndFree = Slot<CollisionMeshInterface, 0, void*()>;
using Slot2 = Slot<CollisionMeshInterface, 2, u32()>;
using TriangleQuery = Slot<CollisionMeshInterface, 3, void(u32 n, void* out)>;
using TriangleQuery2 = Slot<CollisionMeshInterface, 4, void(u32 n, void* out)>;
using TriangleQuery2b = Slot<CollisionMeshInterface, 5, void(u32 n, void* out)>;
using DetectGround = Slot<CollisionMeshInterface, 6, u32(void* checker)>;
using DetectLine = Slot<CollisionMeshInterface, 7, u32(void* checker)>;
using DetectSphere = Slot<CollisionMeshInterface, 8, u32(void* checker)>;
using RunCallback = Slot<CollisionMeshInterface, 9, u32(void* a, void* b, void* c, u32 d, u32 e)>;
using AngleChange = Slot<CollisionMeshInterface, 10, u32()>;
using Movement = Slot<CollisionMeshInterface, 11, u32(void* out)>;
using Movement2 = Slot<CollisionMeshInterface, 12, u32(void* out)>;
}  // namespace mesh_slot

// The small tables' words: destroy, destroy-and-free, then class words.
namespace small_slot {
using Destroy = Slot<SmallTableInterface, 0, void*()>;
using DestroyAndFree = Slot<SmallTableInterface, 1, void*()>;
using OwnerPosition = Slot<SmallTableInterface, 2, const fx32*()>;
using PosWord2 = Slot<SmallTableInterface, 2, u32()>;
using OwnerField = Slot<SmallTableInterface, 3, u32()>;
}  // namespace small_slot

// Declared with the seats' services: seat_moving_mesh_table,
// seat_collision_shape_tables, seat_heap_size_slots, seat_model_tables,
// seat_process_base_dtor_slots (hosting/seats/seat_services.h).
void seat_hit_cylinder_tables();
void seat_model_anim_tables();

// The moving mesh seat's layout check of the moving-collider scratch block:
// empty while its two fields sit at +16 and +84, else the line it prints.
struct MovingColliderScratch;  // framework_services.h
std::string moving_collider_scratch_line(const MovingColliderScratch& scratch);

// Word 9 of the moving mesh table: the carry callback the mesh holds, called
// as (mesh, b, a, c, d, e) while word 9 points at the moving mesh's slot-10
// method; word 9 is restored afterwards.
u32 moving_mesh_run_callback(void* mesh, void* a, void* b, void* c, u32 d, u32 e);
