// Actors with their own moving collision mesh (dBgActor_c): a model with its
// matrix, a moving mesh kept in step with it, registered in the collision
// world only while the closest player is near; breaking apart and the tumble
// after the giant character's hit. Beside it the path pointer that moving
// objects follow through the level's path table.
//
// Start: the class's initialisation sets the mesh up once (dBgW_KcMbg::SetFile)
// and calls UpdateModelMatrix and UpdateClsnTransform; every move calls them
// again so that the mesh's translation and angle changes carry what stands on
// it. Stop: the clean-up unregisters the mesh before the files go. State: the
// actor's own fields. Game thread only.
//
// Path records and nodes come from the level data (mods replace it): a point
// past the node table or a path past the path table reads as none.
#pragma once

#include <type_traits>

#include "hal/cartridge/load_file.h"
#include "hosting/p32.h"
#include "hosting/types.h"
#include "hosting/units/unit_module.h"
#include "src/collision/bgw.h"
#include "src/framework/actor.h"
#include "src/framework/fx_math.h"

// The model's bytes (the models' service owns its fields) and where in them
// the model keeps its own matrix (checked against Model in bg_actor.cpp).
inline constexpr u32 kModelBytes = 80;
inline constexpr u32 kModelTransformOffset = 28;

struct BgActorFiles;

struct dBgActor_c : dActor_c {
    using seat_interface = BgActorInterface;

    // The model, right after the actor base. Its own matrix is the actor's
    // model matrix (translation in model units, position >> 3): the shared
    // render body of the solid actors draws the model at this place with its
    // own matrix, so the matrix must live in the model.
    alignas(4) u8 model[kModelBytes];
    dBgW_KcMbg mesh;
    Matrix4x3 clsnMatrix;   // the model's rotation rows with the full position
    u8 tumble;
    u8 tumbleCountdown;
    u8 pad[2];

    // The members go first (the moving mesh back to the plain world's table,
    // the model's buffers to the game heap), then the actor base.
    ~dBgActor_c();
    // The constructor in place: the actor base, its model and its moving mesh,
    // then the shared dBgActor_c table (a derived class's constructor puts its
    // own table over it afterwards); the object is returned.
    static dBgActor_c* Construct(dBgActor_c* actor);

    Matrix4x3& ModelMatrix() { return *reinterpret_cast<Matrix4x3*>(model + kModelTransformOffset); }
    const Matrix4x3& ModelMatrix() const {
        return *reinterpret_cast<const Matrix4x3*>(model + kModelTransformOffset);
    }

    static void UpdateModelMatrix(dBgActor_c* actor);
    static void UpdateClsnTransform(dBgActor_c* actor);
    static u32 UpdateClsnByRange(dBgActor_c* actor, fx32 range, fx32 height);
    static u32 UpdateClsnByRangeIfShown(dBgActor_c* actor, fx32 range, fx32 height);
    static void UpdateShadow(dBgActor_c* actor, void* shadow, const Matrix4x3* matrix, fx32 a, fx32 b, u8 opacity);
    // The same with all four shadow values given (the third is not size a).
    static void UpdateShadow(dBgActor_c* actor, void* shadow, const Matrix4x3* matrix, fx32 a, fx32 b, fx32 c,
                             u8 opacity);
    static void Virtual31(dBgActor_c* actor);
    // The giant character's knock: the camera shakes within 1500.0, the actor
    // is knocked away from the player (the tumble flag, a 30-frame timer, a
    // fall and a leap) and its mesh leaves the collision world.
    static void KnockAwayByGiant(dBgActor_c* actor, Player* giant);
    static u32 TumbleAfterMegaHit(dBgActor_c* actor, s16 dx, s16 dy, s16 dz, fx32 pivot);
    // The shared set-up of a solid actor from a file record (model, collision
    // file, CLPS table): the model bound (1, -1), the model matrix and the
    // collision transform, the mesh at scale 0.1 with the yaw and the
    // record's table, its carry callback turning riders with it, and the spin
    // word as the motion roll (the spawn's roll instead when it is not 0,
    // which is then cleared). The mesh is not registered. 1; 0 (holding
    // nothing) without a record or when either file was refused.
    static s32 InitCollisionFromFile(dBgActor_c* actor, const BgActorFiles* record, u16 spin);
    // Takes the mesh out of the collision world when it is in it and drops
    // one reference of each of the record's two files (none after a set-up
    // that failed, whose mesh has no file); 1.
    static s32 ReleaseCollision(dBgActor_c* actor, const BgActorFiles* record);
};

// The moving mesh's touch callback for a solid class's own touch routine
// (`void C::OnRide(dActor_c* toucher)`, or a function of the object and the
// toucher): the mesh's owner is the class's object.
template <class C> struct TouchOwner;
template <class C> struct TouchOwner<void (*)(C*, dActor_c*)> {
    using type = C;
};
template <class C> struct TouchOwner<void (C::*)(dActor_c*)> {
    using type = C;
};
template <auto Touch> void touch_entry(dBgW*, dActor_c* owner, dActor_c* toucher) {
    using C = typename TouchOwner<decltype(Touch)>::type;
    C* object = static_cast<C*>(static_cast<dBgActor_c*>(owner));
    if constexpr (std::is_member_function_pointer_v<decltype(Touch)>) {
        (object->*Touch)(toucher);
    } else {
        Touch(object, toucher);
    }
}

// The constructor's member part (after the dActor_c constructor and the
// class's seat): the model, then the moving mesh, built in place.
void dBgActor_c_ConstructMembers(dBgActor_c* actor);
// The destructor in C form (the class's destructor run in place: the moving
// mesh, then the model, then the dActor_c base; the seat's destructor words run
// it through cshim_dBgActor_c_Dtor and dbgactor_destroy,
// hosting/seats/seat_services.h).
void dBgActor_c_Destroy(dBgActor_c* actor);

// One row of a solid actor family's file table (game data): the model file,
// the collision file and the CLPS table of a variant.
struct BgActorFiles {
    P32<SharedFilePtr> model;
    P32<SharedFilePtr> kcl;
    P32<const ClpsTable> clps;
};
static_assert(sizeof(BgActorFiles) == 12);

// The file record of variant v of a solid class whose row's module data gives
// two files a variant (its model and collision files, in variant order),
// numbered variant keys for its attribute tables and BgActorFiles records:
// null past the variants, or when its module built no files. The attribute
// table is null when the build carries none or its entries run past its
// bytes (the mesh's defaults).
template <class Row> const BgActorFiles* bg_actor_variant_files(u32 v) {
    using Data = UnitModule<Row>;
    static_assert(Data::files::count == 2 * Data::variants::count, "two files a variant");
    if (!Data::built() || v >= Data::variants::count) return nullptr;
    const DataBound clps = Data::variant(v);
    BgActorFiles* r = Data::record(v);
    *r = {Data::file(2 * v), Data::file(2 * v + 1), clps_table_in(clps.home, clps.size)};
    return r;
}

// The file record of a solid class whose row's module data gives its model
// and collision files and one BgActorFiles record, with the attribute table
// `clps` (null: the mesh's defaults); the files made on first use.
template <class Row> const BgActorFiles* bg_actor_row_files(const ClpsTable* clps) {
    using Data = UnitModule<Row>;
    static_assert(Data::files::count == 2, "a model and a collision file");
    BgActorFiles* r = Data::record(0);
    *r = {Data::use(0), Data::use(1), clps};
    return r;
}

// What a solid actor holds of its row, in its files-held byte: bit 0 the model
// file, bit 1 the collision file.
// Loads the row's collision file and gives the mesh it at the scale (with the
// actor's collision matrix and angle). A refused file (said by the loader)
// gives back the model file too and leaves the actor holding nothing: false,
// the actor is not built rather than standing without a mesh.
bool dBgActor_c_TakeMesh(dBgActor_c* actor, const BgActorFiles* files, fx32 scale, u8* files_held);
// Gives back what the actor holds of its row (a null row: nothing) and clears
// the byte.
void dBgActor_c_ReleaseFiles(const BgActorFiles* files, u8* files_held);

// A path record of the level's path table: first node, point count, the
// followers' parameter byte, bit 7 of byte 5 closed.
struct PathRecord {
    u16 firstNode;
    u8 points;
    u8 pad;
    u8 param;
    u8 flags;
};
static_assert(sizeof(PathRecord) == 6);

struct PathPtr {
    P32<const PathRecord> path;

    static bool GetPoint(const PathPtr* path, Vec3* out, u32 n);
    static u8 NumPoints(const PathPtr* path);
    static u8 Param(const PathPtr* path);
    static u32 IsClosed(const PathPtr* path);
};

// The level's node table (three s16 whole units per node) and its length.
struct PathNodes {
    const s16* nodes;
    u32 count;
};
PathNodes level_path_nodes();
// Record `index` of the level's path table, null past its end.
const PathRecord* level_path_record(u32 index);
// The smoke puff of the shared spawn helpers.
void SpawnSmokePuff(const Vec3* at);
