// The bodies the hosted image's collision tables hold: the moving mesh's words
// (its triangle accessors, tests, carry callback, carry mapping, angle change
// and movement), the shared destroy-and-free of both mesh tables, the
// destructors of the seven shape classes, the words of
// the two actor cylinder tables, and the floor polygon information of an
// actor's background checker. Each forwards to the collision class it names.
// The collision world's own table is seated here too.

#include "hal/memory/hosted_tables.h"
#include "hosting/framework/framework_services.h"
#include "hosting/seats/seat_services.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"

namespace {

dBgW_KcMbg* moving(void* mesh) { return static_cast<dBgW_KcMbg*>(mesh); }

// The carry callback a mesh holds, called with the arguments in the order the
// callback word passes them: (mesh, owner, polygon info, point, a, b).
u32 carry_through_mesh(void* mesh, void* owner, void* info, void* point, u32 a, u32 b) {
    dBgW* m = static_cast<dBgW*>(mesh);
    BgCarryCallback* f = m->GetCarryCallback();
    if (!f) return 0;
    return f(m, static_cast<dActor_c*>(owner), static_cast<dBgPi*>(info), static_cast<Vec3*>(point), a, b);
}

template <class T> void* destroy_shape(void* shape, bool free) {
    static_cast<T*>(shape)->~T();
    if (free) Memory::FreeToHeap(shape, nullptr);
    return shape;
}

}  // namespace

// ---- Meshes ----

// The meshes' destructors leave the collision-world list alone (owners
// unregister first), so destroying either mesh class is its release.
void* mesh_destroy_and_free(void* mesh) {
    Memory::FreeToHeap(mesh, nullptr);
    return mesh;
}

void mesh_triangle_query(void* mesh, u32 n, void* out) {
    dBgW_KcMbg* m = moving(mesh);
    auto* info = static_cast<dBgPi*>(out);
    info->clps = m->AttributeOf(kcl::prism(m->GetFileData(), n)->attribute);
    m->GetTriangleNormal(s32(n), &info->normal);
}

void mesh_triangle_query2(void* mesh, u32 n, void* out) { moving(mesh)->GetTriangleNormal(s32(n), static_cast<Vec3*>(out)); }

u32 mesh_detect_ground(void* mesh, void* checker) { return moving(mesh)->DetectGround(static_cast<dBgCh_Gnd*>(checker)); }
u32 mesh_detect_line(void* mesh, void* checker) { return moving(mesh)->DetectLine(static_cast<dBgCh_Lin*>(checker)); }
u32 mesh_detect_sphere(void* mesh, void* checker) {
    return moving(mesh)->DetectSphere(static_cast<dBgCh_SphCrr*>(checker));
}

// While the callback word runs, word 9 stands for the carry mapping: the point
// in a rode the mesh in its previous pose and lands in b.
u32 moving_mesh_slot10(void* mesh, void* in, void* out, void*, u32, u32) {
    return moving(mesh)->CarryPoint(static_cast<const Vec3*>(in), static_cast<Vec3*>(out));
}

u16 mesh_angle_change(const void* mesh) { return u16(static_cast<const dBgW_KcMbg*>(mesh)->GetAngleChange()); }

u32 mesh_movement(void* mesh, void* out) {
    moving(mesh)->GetMovement(static_cast<Vec3*>(out));
    return 0;
}

MeshCallback mesh_callback(const void* mesh) {
    return static_cast<const dBgW*>(mesh)->GetCarryCallback() ? &carry_through_mesh : nullptr;
}

// ---- Shapes ----

void* shape_destroy(ShapeTable table, void* shape, bool free) {
    switch (table) {
    case ShapeTable::dBgCh: return destroy_shape<dBgCh>(shape, free);
    case ShapeTable::dBgCh_Actr: return destroy_shape<dBgCh_Actr>(shape, free);
    case ShapeTable::dBgCh_Gnd: return destroy_shape<dBgCh_Gnd>(shape, free);
    case ShapeTable::dBgCh_Lin: return destroy_shape<dBgCh_Lin>(shape, free);
    case ShapeTable::dBgCh_SphCrr: return destroy_shape<dBgCh_SphCrr>(shape, free);
    case ShapeTable::dBgPi: return destroy_shape<dBgPi>(shape, free);
    case ShapeTable::dM3dGSph: return destroy_shape<dM3dGSph>(shape, free);
    }
    return shape;
}

// ---- Hit cylinders ----

// Both classes unlink from the collider list on destruction.
void* hit_cylinder_destroy(bool pos, void* cylinder, bool free) {
    if (pos) {
        static_cast<dCcAcPos_c*>(cylinder)->~dCcAcPos_c();
    } else {
        static_cast<dCcAc_c*>(cylinder)->~dCcAc_c();
    }
    if (free) Memory::FreeToHeap(cylinder, nullptr);
    return cylinder;
}

void* pos_hit_cylinder_destroy(void* cylinder, bool free) {
    static_cast<dCcPos_c*>(cylinder)->~dCcPos_c();
    if (free) Memory::FreeToHeap(cylinder, nullptr);
    return cylinder;
}

u32 pos_hit_cylinder_position(void* cylinder) { return p32_narrow(&static_cast<dCcPos_c*>(cylinder)->position); }

const fx32* hit_cylinder_owner_position(void* cylinder) {
    dActor_c* owner = static_cast<dCcAc_c*>(cylinder)->owner;
    return owner ? &owner->position.x : nullptr;
}

u32 hit_cylinder_pos_word2(void* cylinder) { return p32_narrow(&static_cast<dCcAcPos_c*>(cylinder)->position); }

u32 hit_cylinder_owner_field(void* cylinder) {
    dActor_c* owner = static_cast<dCcAc_c*>(cylinder)->owner;
    return owner ? owner->serialId : 0;
}

// ---- What the C entries read ----

// The attribute words of the floor an actor's checker stands on (the reset
// pair when it stands on none).
const u32* bg_checker_polygon_info(const void* checker) {
    if (!checker) return nullptr;
    return &static_cast<const dBgCh_Actr*>(checker)->sphere.floor.clps.low;
}

void seat_collision_world_table() {
    using namespace world_slot;
    CollisionWorldSeat& t = collision_world_table();
    t.put<Destroy>(empty<Destroy>);
    t.put<DestroyAndFree>(entry<DestroyAndFree, &dBgW::DestroyAndFree>);
    t.put<Answer<2>>(returns<Answer<2>, 0>);
    // Slots 3-5 stay 0: the game never calls them, and a call that does faults
    // at once, where the crash report shows it, instead of returning quietly.
    for (int slot = 3; slot <= 5; ++slot) t.word[slot] = 0;
    t.put<Answer<6>>(returns<Answer<6>, 0>);
    t.put<Answer<7>>(returns<Answer<7>, 0>);
    t.put<Answer<8>>(returns<Answer<8>, 0>);
    t.put<RunCallback>(entry<RunCallback, &dBgW::RunCallback>);
    t.put<CarryPoint>(returns<CarryPoint, 0>);
    t.put<Answer<11>>(returns<Answer<11>, 0>);
    t.put<GetMovement>(entry<GetMovement, &dBgW::GetMovement>);
}
