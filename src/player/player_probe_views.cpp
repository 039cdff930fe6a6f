// What the frame probes read of a Player's record: its body cylinder's words,
// speed and wall checker (VORNAX_DUMP_CLSN), the floor and water the surface
// probe found (VORNAX_TRACE_SURF, VORNAX_TRACE_WATER), the squish's step and
// vertical scale, and the timing and first bone of its body animation
// (VORNAX_JUMP_PROBE, VORNAX_BONE_PROBE), and the climb probe's seat of the
// nearest tree. Each answers false for a null player.
#include "src/actors/common/tree.h"
#include "src/player/player.h"
#include "src/player/player_host_views.h"
#include "src/player/player_services.h"

namespace {
const Player* as_player(const void* player) { return static_cast<const Player*>(player); }

u32 word_of(s32 v) { return static_cast<u32>(v); }

// The floor polygon's attribute word put back together from the fields the
// surface probe keeps of it: the kind (bits 19-23), the four-bit field (bits
// 15-18), the slope class (bits 12-14), the six-bit field (bits 6-11) and the
// sound class (bits 0-4).
u32 floor_attribute_word(const Player* p) {
    return (word_of(p->mFloorKind) & 0x1F) << 19 | (word_of(p->mFloorAttr15) & 0xF) << 15 |
           (word_of(p->mSlopeClass) & 0x7) << 12 | (word_of(p->mFloorAttr6) & 0x3F) << 6 |
           (word_of(p->mFloorSound) & 0x1F);
}

// In whole units, so that no square of the widest distance overflows.
s64 distance_squared(const Vec3& a, const Vec3& b) {
    const s64 dx = (s64(a.x) - b.x) >> 12, dy = (s64(a.y) - b.y) >> 12, dz = (s64(a.z) - b.z) >> 12;
    return dx * dx + dy * dy + dz * dz;
}

const ModelAnim* drawn_body(const Player* p) {
    return p->mBodyModels[p->BodyModelIndex(p->CurrentCharacter(), false)].get();
}
}  // namespace

// The slots are the body cylinder's kind, reaction mask, received hit flags
// and the id of the actor that touched it; the wall words are the wall
// checker's state, its sphere's query bits and the normal of the wall touched
// (x and z).
bool player_collision_view(void* player, PlayerCollisionView* out) {
    const Player* p = as_player(player);
    if (!p || !out) return false;
    PlayerCollisionView v{};
    v.slots[0] = p->mBodyCyl.kind;
    v.slots[1] = p->mBodyCyl.mask;
    v.slots[2] = p->mBodyCyl.hitFlags;
    v.slots[3] = p->mBodyCyl.hitOwnerId;
    v.radius = p->mBodyCyl.radius;
    v.height = p->mBodyCyl.height;
    v.speed[0] = p->velocity.x;
    v.speed[1] = p->velocity.y;
    v.speed[2] = p->velocity.z;
    v.wall[0] = p->mWallCheck.state;
    v.wall[1] = p->mWallCheck.sphere.query;
    v.wall[2] = word_of(p->mWallNormal.x);
    v.wall[3] = word_of(p->mWallNormal.z);
    *out = v;
    return true;
}

bool player_surface_view(void* player, PlayerSurfaceView* out) {
    const Player* p = as_player(player);
    if (!p || !out) return false;
    PlayerSurfaceView v{};
    v.on_ground = (p->mBgContacts & kBgGround) != 0;
    v.floor_kind = floor_attribute_word(p);
    v.floor_y = p->mGroundY;
    v.water = p->mWaterY != kNoHeight;
    v.water_y = v.water ? p->mWaterY : 0;
    v.in_water = p->mInWater != 0;
    *out = v;
    return true;
}

bool player_bounce_view(void* player, u32* step, s32* scale_y) {
    const Player* p = as_player(player);
    if (!p || !step || !scale_y) return false;
    *step = p->mStep;
    *scale_y = p->classVector.y;
    return true;
}

// The state's frame counter is its timer, which every state change zeroes.
bool player_anim_probe_view(void* player, PlayerAnimProbeView* out) {
    const Player* p = as_player(player);
    if (!p || !out) return false;
    PlayerAnimProbeView v{};
    v.state_frame = p->mTimer;
    v.vertical_speed = p->velocity.y;
    v.airborne = p->mAirborne != 0;
    if (const ModelAnim* body = drawn_body(p)) {
        v.anim_frame = body->anim.frame;
        v.anim_length = body->anim.GetFrameCount();
        if (const ModelBone* bone = body->data.bones.get())
            for (int i = 0; i < 3; ++i) v.bone_rotation[i] = static_cast<s16>(bone->rotation[i]);
    }
    *out = v;
    return true;
}

// Every tree of every kind keeps its hit cylinder in its kind's list; the
// nearest cylinder becomes the node the climb holds.
bool player_seat_nearest_tree(void* player) {
    Player* p = static_cast<Player*>(player);
    if (!p) return false;
    TreeRecord* nearest = nullptr;
    s64 best = 0;
    for (u32 kind = 0; kind < kTreeKinds; ++kind)
        for (TreeRecord* r = tree_list_head(kind); r; r = r->next.get()) {
            const s64 d = distance_squared(r->cylinder.position, p->position);
            if (!nearest || d < best) nearest = r, best = d;
        }
    if (!nearest) return false;
    p->mPoleNode = climb_node_of(&nearest->cylinder);
    return true;
}
