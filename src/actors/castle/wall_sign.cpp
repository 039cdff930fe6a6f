// The wall sign: the touch from the front, the walk to the reading spot and
// the read.
#include "src/actors/castle/wall_sign.h"

#include "hosting/image_band.h"
#include "hosting/models/model_entries.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/models/model.h"
#include "src/player/player.h"

namespace {

constexpr fx32 kSpotAhead = 0x5A000, kNearSpot = 0x32000, kCloseStep = 0xA000;
constexpr fx32 kCylRadius = 0x78000, kCylHeight = 0x64000;
constexpr u32 kCylFlags = 0x4800002, kTalkTouch = 0x8000000;
constexpr u16 kTurn = 0x800, kFront = 0x4000;

Model* model_of(dBgActor_c* a) { return reinterpret_cast<Model*>(a->model); }
// Adding 0x800, half of the last place kept, rounds to nearest; the product needs 64 bits before
// the shift.
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }

}  // namespace

bool in_front_of(const Vec3& from, u16 facing, const Vec3& at) {
    // The difference is taken in 16 bits so that it wraps: facing 0xF000 with the actor at yaw
    // 0x1000 gives 0x2000, 45 degrees to one side. Exactly 90 degrees either way is refused.
    const s16 off = s16(u16(u16(Vec3_HorzAngle(&from, &at)) - facing));
    return off > -s32(kFront) && off < s32(kFront);
}

namespace {
SharedFilePtr* model_file() { return UnitModule<WallSign_row>::use(0); }
}  // namespace

s32 WallSign::InitResources() {
    SharedFilePtr* f = model_file();
    void* data = f ? model_loadfile(f) : nullptr;
    if (!data) return 0;
    filesHeld = 1;
    model_setfile(model_of(this), data, 1, -1);
    dBgActor_c::UpdateModelMatrix(this);
    static const Vec3 none{};
    const Vec3* offset = data_binding<const Vec3>("castle.wall_sign.cylinder_offset");
    dCcAcPos_c::InitWithOwner(&cylinder, this, offset ? offset : &none, kCylRadius, kCylHeight, kCylFlags, 0);
    const u16 m = u16(param & 0xFFFF);
    message = m == 0xFFFF ? 0 : s16(m);
    return 1;
}

s32 WallSign::CleanupResources() {
    if (filesHeld & 1)
        SharedFilePtr::Release(model_file());
    filesHeld = 0;
    return 1;
}

// Called each frame while a reader is set. A hold kind of 1 pauses the steps, another nonzero one
// lets the reader go. With 0 they run: step 0 turns the player toward the spot unless it is within
// 50.0, step 1 walks there, step 2 turns the player to the sign and starts the read.
void WallSign::LeadReader(Player* r) {
    const Vec3 spot{position.x + mul(sin_of(rotation[1]), kSpotAhead), position.y,
                    position.z + mul(cos_of(rotation[1]), kSpotAhead)};
    const s32 hold = r->GetHoldKind();
    if (hold == 1) return;
    if (hold != 0) {
        reader = nullptr;
        return;
    }
    switch (step) {
    case 0:
        if (Vec3::HorzDist(&r->position, &spot) < kNearSpot) {
            step = 1;
        } else if (StepAngleToward(&r->rotation[1], u16(Vec3_HorzAngle(&r->position, &spot)), kTurn)) {
            step = 1;
            r->SetSignAnim(1, 0, 0x1000, 0);
        }
        return;
    case 1:
        if (ApproachPointXZ(&r->position, &spot, kCloseStep)) {
            r->SetSignAnim(0, 0, 0x1000, 0);
            step = 2;
        }
        return;
    default:
        // The sign's yaw turned by half a circle: a sign at 0x2000 wants the player at 0xA000.
        if (StepAngleToward(&r->rotation[1], u16(rotation[1] - 0x8000), kTurn)) {
            // Going through u16 drops the sign of the s16 field, so message 0x8000 is not passed
            // as 0xFFFF8000.
            r->StartGrab(this, u32(u16(message)), &position, 0, 1);
            step = 0;
        }
        return;
    }
}

s32 WallSign::Behavior() {
    if (Player* r = reader.get()) {
        LeadReader(r);
    } else if (cylinder.hitFlags & kTalkTouch) {
        auto* p = static_cast<Player*>(dActor_c::FindWithUniqueId(cylinder.hitOwnerId));
        // The id may find no actor or one that is no player, so both tests come before the Player
        // call.
        if (p && p->profileId == kPlayerProfile && in_front_of(position, rotation[1], p->position) &&
            p->CanGrab(this, false))
            reader = p;
    }
    // Cleared only after the test above has read the touches.
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

s32 WallSign::Render() {
    if (filesHeld & 1) Model::Render(model_of(this), nullptr);
    return 1;
}

Model* model_member(WallSign* self) { return reinterpret_cast<Model*>(self->model); }
