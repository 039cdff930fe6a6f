// What the seats use of services above or beside hosting that are not all
// built yet: the process framework's base bodies and words, the actor registry
// and its quarantine, the render probes, the state-table mounts, the framework
// class tables of the level bring-up, the image's own tables, and the other
// steps of the first level bring-up. Their owners provide the bodies; until
// then the stand-ins in seams/ do (seams/README.md names the files).
#pragma once

#include "hosting/seats/seat.h"
#include "hosting/types.h"

struct fBase_c;

// ---- Scene tables (hal/level) ----
// Replaces the console code words of a scene table that the address table
// knows with their host routines; returns how many it left raw.
int port_scene_fill_rom(u32* words, int count);
// The beat table: the index of the table (8 when full and not registered).
int port_beat_register_graph(void* table);
struct dActor_c;
struct dBgActor_c;
struct dEnemyBase_c;
struct dCapEnemy_c;
struct Heap;
struct Model;
struct Player;
struct Vec3;
struct daTree_c;
struct dBgW_KcMbg;

// ---- The process framework ----

// The process's 16-bit profile id (its class id).
u16 process_profile_id(const void* process);
// The process manager's phase word: 0 idle, 1 scene tree, 2 pending, 3 behaviour,
// 4 cleanup, 5 render.
u32& process_phase();
// The spawn step: 2-5 while a spawn by profile id is in progress, else 0.
u8 spawn_step();

// The base-class bodies the base-slot templates forward to, through their C
// entries (receiver first; the truth values widened to 0 or 1).
u32 cshim_dActor_c_BeforeInitResources(dActor_c* actor);
void cshim_dActor_c_AfterInitResources(dActor_c* actor, s32 outcome);
bool cshim_dActor_c_BeforeCleanupResources(dActor_c* actor);
bool cshim_dActor_c_BeforeBehavior(dActor_c* actor);
bool dactor_before_render(dActor_c* actor);
s32 cshim_dActor_c_OnTurnIntoEgg(dActor_c* actor, Player* player);
fx32 cshim_dActor_c_OnAimedAtWithEgg(dActor_c* actor);
Vec3* cshim_dActor_c_OnAimedAtWithEggReturnVec(dActor_c* actor, Vec3* out);
// (dActor_c's constructor and destructor entries are the actor base's own,
// src/framework/actor.h.)

// The fBase_c body of slot 5.
void cshim_fBase_c_AfterCleanupResources(fBase_c* process, s32 outcome);

// Destructors of the actor bases.
void enemy_base_destroy(dEnemyBase_c* enemy);  // dEnemyBase_c::~dEnemyBase_c
// dCapEnemy_c's seat builder (its row, src/actors/enemy/cap_enemy_seat.cpp): the
// table in the game's image.
void seat_dCapEnemy_c();
void cshim_dBgActor_c_Dtor(dBgActor_c* actor);      // through the C entry
// dBgActor_c's slot-31 method and its destructor in C form (which restores the
// compiled table, destroys the members, then the base; src/framework/bg_actor_entries.cpp).
void dbgactor_slot31_method(dBgActor_c* actor);
void dbgactor_destroy(dBgActor_c* actor);

namespace Memory {
// The game heap (InitializeGameHeap's), null before it is created.
void* game_heap();
// Returns a block to a heap (the default heap when none).
void FreeToHeap(void* block, Heap* heap);
}  // namespace Memory

// ---- The actor registry and the fault quarantine ----

// The class name of a profile id, "?" when no registry row has it.
const char* actor_class_name(u32 id);
// Declines the running actor (the actor, when given, is named as the one that
// declined); the reason may be null ("actor decline"). Never returns.
[[noreturn]] void actor_quarantine(const char* reason);
[[noreturn]] void actor_quarantine_msg(void* actor, const char* reason);
// Fills the game's profile table from the registry, running each row's seat
// filler.
void actor_registry_install();

// ---- Render culling and the actor probes ----

// What the render gate and its probes read of an actor (dActor_c's fields):
// its 32-bit flag word (written back by the gate), its position (three 20.12
// words), and for the probe line its area number, radius, cull distance and
// view position, the last four in whole units.
u32& dactor_flag_word(dActor_c* actor);
const fx32* dactor_position(const dActor_c* actor);
struct ActorRenderInfo {
    s8 area;
    s32 radius;
    s32 cull;
    s32 view[3];
};
ActorRenderInfo dactor_render_info(const dActor_c* actor);
// The current camera's look-at point (three 20.12 words); null when there is
// no current camera.
const fx32* current_camera_look_at();
// What the actor probe prints of a model: its file, its transform table and
// the translation of its matrix (three 20.12 words).
struct ModelProbeInfo {
    const void* file;
    const void* transforms;
    fx32 translation[3];
};
ModelProbeInfo model_probe_info(const Model* model);
// The model probe's line for a model and variant byte (under its own switch).
void model_probe(Model* model, u8 variant);
// The TREE class: the five variants' lists of trees (each tree's raw position
// words as the list stores them), a tree's model and its variant byte (0 when
// the tree has no variant record).
u32 tree_variant_count(int variant);
const s32* tree_variant_position(int variant, u32 index);
Model* tree_model(daTree_c* tree);
u8 tree_variant_byte(const daTree_c* tree);

// Slot 10 of the default template: the object view distance gate around the
// base BeforeRender.
bool object_distance_gate(dActor_c* actor);
// Slot 10 of the actor template: the gate, then the render probe.
bool actor_before_render(dActor_c* actor);
// The actor probe's report of a registered class's render (name compared by
// address).
void actor_probe_report(const char* name, Model* model);
// Whether VORNAX_ACTOR_PROBE is set, read at the first ask: the render thunks
// test it inline, so that a render with the probe off pays one byte's test.
// State: one byte, -1 until read (render_gate.cpp). Game thread only.
namespace seat_detail {
extern signed char g_actor_probe;
bool actor_probe_read();
}  // namespace seat_detail
inline bool actor_probe_on() {
    const signed char v = seat_detail::g_actor_probe;
    return v < 0 ? seat_detail::actor_probe_read() : v != 0;
}
// The TREE class's render slot: the tree probe, then daTree_c's Render.
s32 tree_render_probe(daTree_c* tree);

// ---- State-table mounts ----

void bird_state_mount();
void actor_overlays_mount();
void mushroom_type_mount();
void signpost_state_mount();

// ---- Framework class tables and checks of the first level bring-up ----

void seat_moving_mesh_table();
void seat_collision_shape_tables();
void seat_heap_size_slots();
void seat_model_tables();
void seat_process_base_dtor_slots();
// The solid heap's table, and the image's own Heap table.
void seat_solid_heap_table();
void seat_heap_image_table();
// The game's ExpandingHeap table (hal/memory): slots 0, 1, 2, 5, 10, 11 and 12
// stop with "FATAL: ExpandingHeap vtable slot %d dispatched with no caller
// evidence (see heap_vtable)"; 3 allocates, 4 frees, 6 returns 1, 7 does
// nothing, 8 resizes a block, 9 sizes it, 13 sets the node id, 14 returns the
// heap's allocator word, 15 returns 0.
void seat_expanding_heap_table();
// The collision world's dBgW table (hal/memory): 0 destroy, 1 destroy and free,
// 2 returns 0, 3-5 empty (0), 6-8 return 0, 9 the world's query with its five
// arguments, 10 and 12 the world's own slot-10 and slot-12 operations, 11
// returns 0.
void seat_collision_world_table();
// The dCcPos_c hit-cylinder table (four words) that the TREE seat also seats.
void seat_pos_hit_cylinder_table();
// The process-list heads check, the host-pointer table check, the camera
// layout check (1 when all its checks pass), the camera seat and its gated form.
void list_heads_check();
void host_pointer_table_check();
int camera_layout_check();
void camera_seat();
void camera_gated_seat();
// Registers the hosted scene classes in the game's profile table.
void hosted_scenes_register();

// ---- Tables of the game's image ----

// The default actor table and the shared dBgActor_c base table (image seats
// under their keys, hosting/seats/actor_tables.cpp).
ActorSeat& image_default_actor_table();
BgActorSeat& image_dbgactor_base_table();
// dCapEnemy_c's table and the daObjPushblock_c table, both in overlay 2 (image
// seats too).
ActorSeat& image_dcapenemy_table();
BgActorSeat& image_pushblock_table();
// The 13 two-word particle tables, table i at console 0x0208F3A4 + 16 i: the
// particle callback classes' seats (src/particle/particle_manager.h; null when
// the image holds none).
u32* image_particle_table(int index);
// The billboard handler table (words 2-5 are its dispatch words; null when the
// image holds none) and its console address.
u32* image_billboard_handler_table();
u32 image_billboard_handler_address();
