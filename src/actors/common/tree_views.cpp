// What the tree probe reads of the trees (the kinds' lists, a tree's model and
// kind) and the Render entry of the TREE seat, apart from the class so that the
// probe's tests can stand in for them.
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/seat_services.h"
#include "src/actors/common/tree.h"

// ---- What the tree probe reads ----

u32 tree_variant_count(int variant) {
    u32 n = 0;
    for (TreeRecord* r = tree_list_head(u32(variant)); r; r = r->next) ++n;
    return n;
}
const s32* tree_variant_position(int variant, u32 index) {
    static const s32 none[3] = {};
    TreeRecord* r = tree_list_head(u32(variant));
    for (u32 i = 0; r && i < index; ++i) r = r->next;
    return r ? &r->position.x : none;
}
Model* tree_model(daTree_c* tree) { return tree->kind < kTreeKinds ? &tree->models[tree->kind] : nullptr; }
u8 tree_variant_byte(const daTree_c* tree) { return tree->kind; }

s32 datree_render(daTree_c* self) { return self->Render(); }
