/*
 * Fills the function tables of the framework's collision, heap, model, hit-cylinder and process
 * classes, so that a call through a table word lands in a service function. The image accessors
 * find a table by its key, the seat functions write its words, and small templates make one plain
 * function per class and destructor kind. Order matters for the moving mesh:
 * collision_mesh_dispatch_install copies a whole table over it, so it has to run before
 * seat_moving_mesh_table. Once seated, word 9 of that table is still swapped and restored around
 * each run of a mesh's carry callback.
 */
#include "hosting/framework/framework_tables.h"
#include "hosting/static_init.h"

#include <cstdio>
#include <string>

#include "hosting/framework/framework_services.h"
#include "hosting/guard/guard.h"
#include "hosting/seats/image_seat.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/census.h"

namespace {

// A table word is called with the object alone, so the class and the choice to free are fixed as
// template arguments, giving each word a function of its own.
template <ShapeTable T, bool Free> void* shape_word(void* shape) { return shape_destroy(T, shape, Free); }
// The destructor pair of each of the shape tables Ts.
template <ShapeTable... Ts> void seat_shapes() {
    // The table is a template parameter of the lambda because shape_word needs it at compile time;
    // the fold below calls the lambda once per listed table, in order.
    auto seat = []<ShapeTable T>() {
        SmallSeat<2>& t = image_shape_table(T);
        t.put<small_slot::Destroy>(&shape_word<T, false>);
        t.put<small_slot::DestroyAndFree>(&shape_word<T, true>);
    };
    (seat.template operator()<Ts>(), ...);
}

// Takes void* to match the table word's signature and casts to the Model* that the service
// expects.
template <ModelTable T, bool Free> void* model_word(void* model) {
    return model_class_destroy(T, static_cast<Model*>(model), Free);
}
// The destructor pair of each of the model tables Ts.
template <ModelTable... Ts> void seat_model_pairs() {
    auto seat = []<ModelTable T>() {
        ModelSeat& t = image_model_table(T);
        t.put<model_slot::Destroy>(&model_word<T, false>);
        t.put<model_slot::DestroyAndFree>(&model_word<T, true>);
    };
    (seat.template operator()<Ts>(), ...);
}

template <bool Pos, bool Free> void* cylinder_word(void* c) { return hit_cylinder_destroy(Pos, c, Free); }
template <bool Free> void* pos_cylinder_word(void* c) { return pos_hit_cylinder_destroy(c, Free); }
// The unused parameter receives the object, which the slot passes like any other receiver.
u32 no_owner(void*) { return 0; }

// The blend animation's member words: back from the member to the whole
// object, then the BlendModelAnim destroy or the ModelAnim2 destroy-and-free.
void* blend_member_destroy(void* member) {
    // The call arrives with the address of the embedded member, while the destructor needs the
    // start of the object. If the member lay at offset 80, an argument of base + 80 would give
    // base.
    auto* whole = reinterpret_cast<Model*>(static_cast<u8*>(member) - blend_anim_member_offset());
    return model_class_destroy(ModelTable::BlendModelAnim, whole, false);
}
void* blend_member_destroy_and_free(void* member) {
    auto* whole = reinterpret_cast<Model*>(static_cast<u8*>(member) - blend_anim_member_offset());
    return model_class_destroy(ModelTable::ModelAnim2, whole, true);
}

void destroy_fbase(fBase_c* p) { cshim_fBase_c_Dtor(p); }
void destroy_dbase(fBase_c* p) { cshim_dBase_c_Dtor(p); }

// The guard hands back a single integer, so the table is looked up again here. The value began as
// a 32-bit word, so narrowing it loses nothing.
void restore_run_callback_word(std::uintptr_t saved) { image_moving_mesh_table().word[9] = u32(saved); }

}  // namespace

CollisionMeshSeat& image_collision_mesh_table() { return image_seat<CollisionMeshSeat>("seats.collision_mesh"); }
CollisionMeshSeat& image_moving_mesh_table() { return image_seat<CollisionMeshSeat>("seats.moving_mesh"); }
// The last shape leaves the switch and shares the final return, which gives every path a table.
SmallSeat<2>& image_shape_table(ShapeTable table) {
    switch (table) {
    case ShapeTable::dBgCh: return image_seat<SmallSeat<2>>("seats.shape.dbgch");
    case ShapeTable::dBgCh_Actr: return image_seat<SmallSeat<2>>("seats.shape.dbgch_actr");
    case ShapeTable::dBgCh_Gnd: return image_seat<SmallSeat<2>>("seats.shape.dbgch_gnd");
    case ShapeTable::dBgCh_Lin: return image_seat<SmallSeat<2>>("seats.shape.dbgch_lin");
    case ShapeTable::dBgCh_SphCrr: return image_seat<SmallSeat<2>>("seats.shape.dbgch_sphcrr");
    case ShapeTable::dBgPi: return image_seat<SmallSeat<2>>("seats.shape.dbgpi");
    case ShapeTable::dM3dGSph: break;
    }
    return image_seat<SmallSeat<2>>("seats.shape.dm3dgsph");
}
ExpandingHeapSeat& image_expanding_heap_table() { return image_seat<ExpandingHeapSeat>("seats.expanding_heap"); }
ProcessSeat& image_fbase_table() { return image_seat<ProcessSeat>("seats.fbase"); }
ProcessSeat& image_dbase_table() { return image_seat<ProcessSeat>("seats.dbase"); }
// The further dBase_c table is a host seat: the host's own zeroed storage, written
// only by seat_process_base_dtor_slots (no cartridge bytes reach it).
ProcessSeat& dbase_host_table() {
    // One object for the whole process: words put through one returned reference are seen through
    // the next.
    static ProcessSeat table;
    return table;
}
SmallSeat<4>& image_hit_cylinder_table(bool pos) {
    return pos ? image_seat<SmallSeat<4>>("seats.hit_cylinder.ac_pos") : image_seat<SmallSeat<4>>("seats.hit_cylinder.ac");
}
SmallSeat<4>& image_pos_hit_cylinder_table() { return image_seat<SmallSeat<4>>("seats.hit_cylinder.pos"); }

// The static initialiser's copy: the moving mesh's table starts as the
// collision mesh's 13 words; the level bring-up's seat overwrites all but
// word 1. A world without the two tables has nothing to copy (its start-up
// line names the keys).
void collision_mesh_dispatch_install() {
    CollisionMeshSeat* from = data_binding<CollisionMeshSeat>("seats.collision_mesh");
    CollisionMeshSeat* to = data_binding<CollisionMeshSeat>("seats.moving_mesh");
    // Copies the words by value, so later writes to one table leave the other unchanged.
    if (from && to) *to = *from;
}

// Word 9 is shared by every moving mesh (and savestates carry it): it goes back
// on every way out of the callback, a fault that the guarded step takes among
// them.
u32 moving_mesh_run_callback(void* mesh, void* a, void* b, void* c, u32 d, u32 e) {
    CollisionMeshSeat& t = image_moving_mesh_table();
    // A nested run saves the slot-10 address that the outer run put here and restores that,
    // leaving the outer run to restore the original.
    const u32 saved = t.word[9];
    // Registered before word 9 changes, so a fault cannot strike while the word is altered and no
    // undo stands.
    const int undo = guard_undo_push(&restore_run_callback_word, saved);
    // Word 9 normally leads to this very function. With the slot-10 method in its place, a
    // callback that calls through word 9 reaches that method instead of coming back in here.
    t.word[9] = p32_narrow(reinterpret_cast<const void*>(&moving_mesh_slot10));
    const MeshCallback callback = mesh_callback(mesh);
    // The first two arguments are swapped on purpose: the slot receives a then b, the callback
    // gets b then a. A mesh without a callback gives 0.
    const u32 r = callback ? callback(mesh, b, a, c, d, e) : 0;
    // Restored by hand before the undo is popped, so the undo still covers the word until it is
    // back.
    t.word[9] = saved;
    guard_undo_pop(undo);
    return r;
}

void seat_moving_mesh_table() {
    using namespace mesh_slot;
    // Word 1 is not written here and keeps what collision_mesh_dispatch_install copied.
    CollisionMeshSeat& t = image_moving_mesh_table();
    t.put<DestroyAndFree>(entry<DestroyAndFree, &mesh_destroy_and_free>);
    t.put<Slot2>(empty<Slot2>);
    t.put<TriangleQuery>(entry<TriangleQuery, &mesh_triangle_query>);
    t.put<TriangleQuery2>(entry<TriangleQuery2, &mesh_triangle_query2>);
    // Copies the word just stored, so it must stay after the put for TriangleQuery2; earlier it
    // would pick up the previous entry.
    t.word[TriangleQuery2b::index] = t.word[TriangleQuery2::index];  // one body
    t.put<DetectGround>(entry<DetectGround, &mesh_detect_ground>);
    t.put<DetectLine>(entry<DetectLine, &mesh_detect_line>);
    t.put<DetectSphere>(entry<DetectSphere, &mesh_detect_sphere>);
    // Put without the entry wrapper, as the function already takes the mesh as its first argument.
    t.put<RunCallback>(&moving_mesh_run_callback);
    t.put<AngleChange>(entry<AngleChange, &mesh_angle_change>);
    t.put<Movement>(entry<Movement, &mesh_movement>);
    // Needs the Movement word stored first, as with the query pair above.
    t.word[Movement2::index] = t.word[Movement::index];  // one body
    // The check only reports: the table is already filled and stays so whatever the layout.
    const std::string line = moving_collider_scratch_line(moving_collider_scratch());
    if (!line.empty()) std::fputs(line.c_str(), stderr);
}

std::string moving_collider_scratch_line(const MovingColliderScratch& s) {
    // Byte distances from the block's start, signed so that a field before it shows as negative.
    const int first = static_cast<int>(static_cast<const u8*>(s.first) - static_cast<const u8*>(s.start));
    const int second = static_cast<int>(static_cast<const u8*>(s.second) - static_cast<const u8*>(s.start));
    if (first == 16 && second == 84) return {};
    // Large enough for two full-width numbers: the longest line is 75 characters and its
    // terminator.
    char line[96];
    std::snprintf(line, sizeof line, "  [clsn] MOVING-COLLIDER SCRATCH NOT CONTIGUOUS: +%d +%d\n", first, second);
    return line;
}

void seat_collision_shape_tables() {
    // Only word 0 of the plain collision mesh table is written here.
    image_collision_mesh_table().put<mesh_slot::DestroyAndFree>(
        entry<mesh_slot::DestroyAndFree, &mesh_destroy_and_free>);
    seat_shapes<ShapeTable::dBgCh, ShapeTable::dBgCh_Actr, ShapeTable::dBgCh_Gnd, ShapeTable::dBgCh_Lin,
                ShapeTable::dBgCh_SphCrr, ShapeTable::dBgPi, ShapeTable::dM3dGSph>();
}

namespace {
using HeapLargest10 = Slot<ExpandingHeapInterface, 10, u32()>;
using HeapLargest11 = Slot<ExpandingHeapInterface, 11, u32()>;
// Slots 10 and 11 share this body, so both report the largest free block at 4-byte alignment.
u32 heap_largest(Heap* heap) { return heap_largest_free_block(heap_allocator(heap), 4); }
}  // namespace

void seat_heap_size_slots() {
    ExpandingHeapSeat& t = image_expanding_heap_table();
    t.put<HeapLargest10>(entry<HeapLargest10, &heap_largest>);
    t.put<HeapLargest11>(entry<HeapLargest11, &heap_largest>);
}

void seat_model_tables() {
    seat_model_pairs<ModelTable::Model, ModelTable::ModelBase, ModelTable::Animation, ModelTable::ModelAnim,
                     ModelTable::ModelAnim2, ModelTable::BlendModelAnim>();
    // This table gets only its destroy-and-free word here, so it stays out of the pair list above.
    image_model_table(ModelTable::MaterialChanger)
        .put<model_slot::DestroyAndFree>(&model_word<ModelTable::MaterialChanger, true>);
    for (ModelTable t : {ModelTable::TextureSequence, ModelTable::TextureTransformer}) {
        ModelSeat& s = image_model_table(t);
        // The loop variable is a run-time value but model_word needs its table at compile time,
        // hence the choice between two ready instances.
        const u32 free_word = p32_narrow(reinterpret_cast<const void*>(
            t == ModelTable::TextureSequence ? &model_word<ModelTable::TextureSequence, true>
                                             : &model_word<ModelTable::TextureTransformer, true>));
        // Words 0 and 1 both get the freeing destructor, so a call through either one frees the
        // object.
        s.word[0] = free_word;
        s.word[1] = free_word;
    }
    // InitCylinder tests the set-file word of a shadow model's table and installs no shadow while
    // it is zero.
    image_model_table(ModelTable::ShadowModel)
        .put<model_slot::DoSetFile>(entry<model_slot::DoSetFile, &shadow_model_set_file>);
}

void seat_process_base_dtor_slots() {
    using namespace slot;
    put_census_destructors<&destroy_fbase>(image_fbase_table());
    // Both dBase_c tables get the same destructors, so an object ends the same way whichever table
    // it points at.
    for (ProcessSeat* t : {&image_dbase_table(), &dbase_host_table()}) {
        put_census_destructors<&destroy_dbase>(*t);
    }
}

void seat_hit_cylinder_tables() {
    using namespace small_slot;
    SmallSeat<4>& ac = image_hit_cylinder_table(false);
    ac.put<Destroy>(&cylinder_word<false, false>);
    ac.put<DestroyAndFree>(&cylinder_word<false, true>);
    ac.put<OwnerPosition>(entry<OwnerPosition, &hit_cylinder_owner_position>);
    ac.put<OwnerField>(entry<OwnerField, &hit_cylinder_owner_field>);
    SmallSeat<4>& pos = image_hit_cylinder_table(true);
    pos.put<Destroy>(&cylinder_word<true, false>);
    pos.put<DestroyAndFree>(&cylinder_word<true, true>);
    // Word 2 differs between the two tables: above it gives the address of the owner's position,
    // here the cylinder's own word 2. Word 3 has the same body in both.
    pos.put<PosWord2>(entry<PosWord2, &hit_cylinder_pos_word2>);
    pos.put<OwnerField>(entry<OwnerField, &hit_cylinder_owner_field>);
}

// dCcPos_c, the cylinder standing on a position of its own: no owner.
void seat_pos_hit_cylinder_table() {
    using namespace small_slot;
    SmallSeat<4>& t = image_pos_hit_cylinder_table();
    t.put<Destroy>(&pos_cylinder_word<false>);
    t.put<DestroyAndFree>(&pos_cylinder_word<true>);
    // Uses the integer form of word 2, so the address of the cylinder's own position is returned
    // as a 32-bit value.
    t.put<PosWord2>(entry<PosWord2, &pos_hit_cylinder_position>);
    t.put<OwnerField>(entry<OwnerField, &no_owner>);
}

void seat_model_anim_tables() {
    using namespace model_slot;
    ModelSeat& t = image_model_table(ModelTable::BlendModelAnim);
    put_animated_model_slots<&blend_anim_set_file, &blend_anim_update_verts, &blend_anim_virtual10, &blend_anim_render,
                             &blend_anim_virtual18>(t);
    // These two words are called with the embedded animation member, not the whole object, so they
    // need the functions that step back to its start. The whole object's own destructor pair comes
    // from seat_model_tables.
    t.put<AnimPartDestroy>(&blend_member_destroy);
    t.put<AnimPartDestroyAndFree>(&blend_member_destroy_and_free);
}
