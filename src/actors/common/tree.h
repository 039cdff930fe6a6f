// The trees (daTree_c, actor 286 "TREE"): climbable trees of five kinds. The
// first tree of a kind is the one actor that draws and collides every tree of
// that kind: each tree placed in the level adds a record (its position and its
// hit cylinder) to its kind's shared list, and every tree after the first is
// refused creation while its record stays in the list.
//
// Parameter word: bit 6 set: kind 4; else bits 4-6 the kind (0-3).
//
// Start: InitResources (the first of a kind loads the kind's model). Stop:
// CleanupResources of the kind's owner destroys and frees the kind's records.
// State: the five list heads are host statics below 4 GiB (game data points at
// the records); the records live in the default game heap. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct SharedFilePtr;

inline constexpr u16 kProfileTree = 286;
inline constexpr u32 kTreeKinds = 5;

// One tree: its position >> 3 (raised by 30.0 in those units), its cylinder.
struct TreeRecord {
    Vec3 position;
    dCcPos_c cylinder;
    P32<TreeRecord> next;
};
static_assert(sizeof(TreeRecord) == 76);

struct daTree_c : dActor_c {
    Model models[kTreeKinds];  // the kind's model, in the slot of the kind this tree owns
    u8 kind;
    u8 owned;  // bit k: this actor owns kind k's model and list

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // Draws the trees of a kind this actor owns that lie in the drawn depth
    // band (all of them when there is no camera); how many it drew.
    u32 DrawKind(u32 kind);
    // The kind of a parameter word.
    static u8 KindOf(u32 param);
};

// The head of a kind's list (null: empty; a kind past the five: null).
TreeRecord* tree_list_head(u32 kind);
// The kinds' model files, by kind (the game data's five under
// tree.model_files, as many as are bound; null without them, and the trees
// collide without being drawn).
struct TreeModelFiles {
    SharedFilePtr* files;
    u32 count;
};
TreeModelFiles tree_model_files();


// Render through the tree probe; the seat also seats the dCcPos_c hit-cylinder table.
struct daTree_c_row : UnitRow {
    using cls = daTree_c;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileTree, "TREE", true}};
    using base = ActorRoot;
    using members = Members<&daTree_c::models>;
    using prelude = Calls<&seat_pos_hit_cylinder_table>;
    using own = OwnSlots<MainSlots<daTree_c>, Own<slot::Render, &tree_render_probe>>;
};
