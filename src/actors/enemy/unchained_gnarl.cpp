/*
 * Drives a hopping ball that drags a chain of links along a level path and carries a star at the
 * chain's end. InitResources loads the files, places the ball and starts its animation; Behavior
 * then runs each frame in one of two modes, chosen by stunTimer. In the normal mode Tick handles
 * the chain, the hits and the star before the ball moves, hops and steers; in the stunned mode
 * Tick is skipped, so the chain and star hold still. The bits in filesHeld tie loading, drawing
 * set-up and release together.
 */
#include "src/actors/enemy/unchained_gnarl.h"

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/star_services.h"
#include "hosting/romdata/game_data.h"
#include "src/files/shared_file.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/player/player.h"

namespace {

// Lengths and speeds have twelve fraction bits, so 0xAA000 is a radius of 170.0 and 0x14000 a hop
// speed of 20.0.
constexpr fx32 kOne = 4096, kFall = -0x2000, kMaxFall = -0x3C000, kRadius = 0xAA000, kHeight = 0x140000;
constexpr fx32 kAboveStart = 0x64000, kScaleBack = 0x500, kStunScale = 0x2000, kHopSpeed = 0x14000;
constexpr fx32 kCrawlSpeed = 0x17000, kLineAbove = 0xA000, kLineBelow = 0xB8000, kPointReached = 0x190000;
constexpr fx32 kAttachBehind = 0xFA000, kLinkGap = 0x32000, kWave = 10 * 4096, kFloorBelow = 0xC8000;
constexpr fx32 kCoinRise = 4 * 4096, kBodyShadowRadius = 0x15E000, kShadowDepth = 0x1F4000, kLinkShadowRadius = 0x78000;
constexpr u32 kCylinderFlags = 0x200004, kAttack = 0x6010, kStunFlags = 0x4000 | 0x10, kEggFlag = 0x2000;
constexpr u16 kProfileDinnetEgg = 9, kProfileCoin = 288, kNoSlot = 0xFFFF;
constexpr u16 kStunFrames = 90, kCoinEvery = 200;
constexpr u32 kLandSound = 57, kCoinSound = 58;
constexpr u8 kHeldShared = 0x80;

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b) >> 12); }
bool versus() { return game_level_words().versus_mode != 0; }

// Moves by at most one step and clamps at the target, so the value cannot overshoot and swing
// around it.
void approach(fx32* v, fx32 target, fx32 step) {
    if (*v < target) *v = *v + step > target ? target : *v + step;
    else if (*v > target) *v = *v - step < target ? target : *v - step;
}

enum class FileKind { model, animation, plain };
// The bit is set only when the load gave data. Later code tests that bit before it uses or
// releases the file, so a missing or failed file is simply passed over.
void load(SharedFilePtr* f, FileKind kind, u8 bit, u8* held) {
    if (!f) return;
    void* data = kind == FileKind::model       ? SharedFilePtr::LoadBMD(f)
                 : kind == FileKind::animation ? SharedFilePtr::LoadBCA(f)
                                               : SharedFilePtr::Load(f);
    if (data) *held |= bit;
}

}  // namespace

GnarlFiles gnarl_files() {
    return {data_binding<SharedFilePtr>("unchained_gnarl.body_model"),
            data_binding<SharedFilePtr>("unchained_gnarl.link_model"),
            {data_binding<SharedFilePtr>("unchained_gnarl.bite_anim"),
             data_binding<SharedFilePtr>("unchained_gnarl.second_anim")},
            data_binding<SharedFilePtr>("unchained_gnarl.shadow_file")};
}

// ---- Set-up and clean-up ----

s32 UnchainedGnarl::InitResources() {
    const GnarlFiles files = gnarl_files();
    load(files.body, FileKind::model, 1, &filesHeld);
    load(files.link, FileKind::model, 2, &filesHeld);
    load(files.anims[0], FileKind::animation, 4, &filesHeld);
    load(files.anims[1], FileKind::animation, 8, &filesHeld);
    load(files.shadow, FileKind::plain, 16, &filesHeld);
    LoadSharedBlockModels();
    // Set without a test, since the shared models report no result here; it makes the clean-up
    // give them back.
    filesHeld |= kHeldShared;
    if (filesHeld & 1) body.Model::DoSetFile(files.body->data.get(), 1, -1);
    for (int i = 0; i < kGnarlLinks; ++i) {
        if (filesHeld & 2) links[i].Model::DoSetFile(files.link->data.get(), 1, -1);
        linkShadows[i].ShadowModel::InitCylinder();
    }
    bodyShadow.ShadowModel::InitCylinder();

    // A parameter of 0x3FF gives path 0, because its low byte is 255, and star number 3.
    const u8 index = u8(param);
    pathIndex = index == 0xFF ? 0 : index;
    starId = u8((param >> 8) & 0xF);
    path.path = level_path_record(pathIndex);
    pointCount = PathPtr::NumPoints(&path);
    gravity = kFall;
    terminalVelocity = kMaxFall;
    const Vec3* offset = data_binding<const Vec3>("unchained_gnarl.cylinder_offset");
    const Vec3 none = {0, 0, 0};
    dCcAcPos_c::InitWithOwner(&cylinder, this, offset ? offset : &none, kRadius, kHeight, kCylinderFlags, kAttack);
    motionAngle[1] = targetYaw = rotation[1];
    classBytes[0] = 31;
    classBytes[1] = 3;
    rewardId = 0;
    // Taken before the ball is moved to its path point, so the links start at the placed position
    // and the first UpdateChain draws them in behind the ball.
    for (Vec3& p : linkPos) p = position;
    coinTimer = kCoinEvery;
    // Point 1 where the path has it; a path of one point has only its first,
    // and a path of none leaves the ball where it was placed.
    point = pointCount > 1 ? 1 : 0;
    if (pointCount > 0 && PathPtr::GetPoint(&path, &position, u32(point))) position.y += kAboveStart;
    classVector = {kOne, kOne, kOne};
    Enter();
    return 1;
}

s32 UnchainedGnarl::CleanupResources() {
    const GnarlFiles files = gnarl_files();
    // The order must match the bits given in InitResources: entry i is released for bit 1 << i.
    SharedFilePtr* held[5] = {files.body, files.link, files.anims[0], files.anims[1], files.shadow};
    for (int i = 0; i < 5; ++i)
        if ((filesHeld & (1 << i)) && held[i]) SharedFilePtr::Release(held[i]);
    if (filesHeld & kHeldShared) ReleaseSharedBlockModels();
    // With the bits cleared, a second call releases nothing.
    filesHeld = 0;
    return 1;
}

// ---- The state ----

void UnchainedGnarl::Enter() {
    SharedFilePtr* bite = gnarl_files().anims[0];
    if ((filesHeld & 4) && bite) body.ModelAnim::SetAnim(bite->data.get(), 0, kOne, 0);
}

// Each link is pulled to a fixed distance from the one before it, starting at a point 250 units
// behind the ball. Links are done in order, because link i needs this frame's position of link i -
// 1.
void UnchainedGnarl::UpdateChain() {
    Matrix4x3 turn;
    MakeRotationMtxZYX(&turn, rotation[0], rotation[1], rotation[2]);
    const Vec3 back = {0, 0, -kAttachBehind};
    Vec3 attach;
    Vec3::MulMtx43(&back, &turn, &attach);
    Vec3::Add(&attach, &attach, &position);
    for (int i = 0; i < kGnarlLinks; ++i) {
        const Vec3& prev = i == 0 ? attach : linkPos[i - 1];
        const Vec3 old = linkPos[i];
        Vec3 dir = {old.x - prev.x, old.y - prev.y, old.z - prev.z};
        // A link lying on the one before it hangs straight behind the body.
        if (!Vec3_NormalizeIfNonZero(&dir)) {
            const Vec3 straight = {0, 0, -kOne};
            Vec3::MulMtx43(&straight, &turn, &dir);
        }
        // The direction comes from the link's old place, which makes the chain trail: with the
        // previous link at z 0 and this one left at z -80, it moves to z -50.
        Vec3 at = {prev.x + mul(dir.x, kLinkGap), prev.y + mul(dir.y, kLinkGap), prev.z + mul(dir.z, kLinkGap)};
        // The wave has a height of 10 units and repeats every 16 frames, each link an eighth of a
        // turn ahead of the one before. The wrap of the 16-bit counter falls on a whole turn, so
        // it causes no jump.
        at.y += -mul(sin_of(u16(u32(chainCounter) * 4096 + u32(i) * 8192)), kWave);
        if (at.y < linkFloor[i]) at.y = linkFloor[i];
        linkPos[i] = at;
        linkVel[i] = {mul(at.x - old.x, 3000), mul(at.y - old.y, 3000), mul(at.z - old.z, 3000)};
        // This sets the floor for the next frame: 200 units below the ball, or the link's own
        // height if it is now above the ball. With the ball at 1000, a link at 900 gets 800 and a
        // link at 1050 gets 1050.
        const fx32 floor = position.y - kFloorBelow;
        linkFloor[i] = at.y - floor > kFloorBelow ? at.y : floor;
    }
    ++chainCounter;
}

// The first call spawns the star and stores its id; later calls move it to the last link. Once
// rewardDone is set, nothing is spawned or moved again.
void UnchainedGnarl::KeepReward() {
    if (rewardDone) return;
    const Vec3& end = linkPos[kGnarlLinks - 1];
    if (!rewardId) {
        dActor_c* star;
        if (versus()) {
            const u32 p = u32(starId) | 0x30;
            star = static_cast<dActor_c*>(Actor::Spawn(kProfileStar, p, &end, nullptr, area, kNoSlot));
            Actor::Spawn(kProfileStarMarker, p, &end, nullptr, area, kNoSlot);
        } else {
            star = static_cast<dActor_c*>(Actor::Spawn(kProfileSilverStarActor, 0, &end, nullptr, area, kNoSlot));
        }
        if (star) rewardId = star->serialId;
        else rewardDone = 1;
        return;
    }
    // The star is looked up by id each frame instead of through a kept pointer, as it may have
    // gone since the last call.
    dActor_c* star = dActor_c::FindWithUniqueId(rewardId);
    // The profile is tested before the cast, so the state is read only from an actor of a star
    // kind.
    const bool kept = star && (star->profileId == kProfileStar || star->profileId == kProfileSilverStarActor) &&
                      static_cast<PowerStar*>(star)->state != kStarPickedUp;
    if (kept) {
        star->position = end;
    } else {
        rewardId = 0;
        rewardDone = 1;
    }
}

void UnchainedGnarl::Tick() {
    body.anim.speed = kOne;
    body.anim.Advance();
    // Runs before KeepReward so that the star is put at this frame's chain end, not the last
    // one's.
    UpdateChain();
    const Vec3 none = {0, 0, 0};
    const Vec3* offset = data_binding<const Vec3>("unchained_gnarl.cylinder_offset");
    dCcAcPos_c::UpdatePos(&cylinder, offset ? offset : &none);
    if (cylinder.hitFlags) {
        dActor_c* who = dActor_c::FindWithUniqueId(cylinder.hitOwnerId);
        const bool egg = who && who->profileId == kProfileDinnetEgg && (cylinder.hitFlags & kEggFlag);
        // A stunning hit is tested first, so a player who lands one is not bitten by the same
        // contact.
        if ((cylinder.hitFlags & kStunFlags) || egg) {
            classVector = {kStunScale, kStunScale, kStunScale};
            stunTimer = kStunFrames;
        } else if (who && who->profileId == kPlayerProfile && !static_cast<Player*>(who)->mTextureForm) {
            static_cast<Player*>(who)->Hurt(&position, 2, 0xC000, 1, 0, 1);
        }
    }
    KeepReward();
}

// ---- The frame ----

bool UnchainedGnarl::GroundHit() {
    // The line runs from 10 units above the position to 184 below it, so the ball counts as
    // grounded while still well above the floor.
    dBgCh_Lin line;
    const Vec3 from = {position.x, position.y + kLineAbove, position.z};
    const Vec3 to = {position.x, position.y - kLineBelow, position.z};
    dBgCh_Lin::SetLine(&line, &from, &to, this);
    return dBgCh_Lin::Check(&line) != 0;
}

void UnchainedGnarl::FollowPath() {
    if (pointCount <= 0) return;
    Vec3 target;
    if (point >= pointCount) point = 0;
    if (!PathPtr::GetPoint(&path, &target, u32(point))) return;
    if (Vec3::Dist(&position, &target) <= kPointReached) {
        // The path is a loop: after point 3 of four comes point 0. The new point is read at once,
        // so the ball turns toward it in this same frame.
        point = point + 1 >= pointCount ? 0 : point + 1;
        if (!PathPtr::GetPoint(&path, &target, u32(point))) return;
    }
    targetYaw = u16(Vec3_HorzAngle(&position, &target));
    ApproachAngle(&motionAngle[1], targetYaw, 16, 32, 1280);
    rotation[1] = motionAngle[1];
}

void UnchainedGnarl::UpdateMatrices() {
    // Matrix translations are in eighths of world units, here and for the links below.
    Mtx43::LoadTranslation(&body.transform, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateZYX(&body.transform, rotation[0], rotation[1], rotation[2]);
    dActor_c::UpdateShadow(this, &bodyShadow, &body.transform, kBodyShadowRadius, kShadowDepth, 15);
    const Matrix4x3* orientation = data_binding<const Matrix4x3>("unchained_gnarl.link_orientation");
    for (int i = 0; i < kGnarlLinks; ++i) {
        Matrix4x3& m = links[i].transform;
        // Copying the orientation replaces the whole matrix, so the translation must be written
        // after it.
        if (orientation) m = *orientation;
        else Mtx43::LoadScale(&m, kOne, kOne, kOne);
        m.m[3][0] = linkPos[i].x >> 3;
        m.m[3][1] = linkPos[i].y >> 3;
        m.m[3][2] = linkPos[i].z >> 3;
        dActor_c::UpdateShadow(this, &linkShadows[i], &m, kLinkShadowRadius, kShadowDepth, 15);
    }
}

s32 UnchainedGnarl::Behavior() {
    // Counted down before the stun test, so the wait for the next coin goes on during a stun.
    if (coinTimer) --coinTimer;
    if (soundTimer) --soundTimer;
    if (stunTimer) {
        --stunTimer;
        // From 2.0 back to 1.0 at 0x500 a frame takes 4 frames, far less than the 90 of the stun.
        approach(&classVector.x, kOne, kScaleBack);
        approach(&classVector.y, kOne, kScaleBack);
        approach(&classVector.z, kOne, kScaleBack);
        UpdateMatrices();
        horzSpeed = 0;
        Move(nullptr);
        // Keeps the stunned ball from falling further once it is near the ground; the normal
        // branch restores the limit.
        if (GroundHit()) terminalVelocity = 0;
        // Hits taken during the stun are dropped, so they neither lengthen it nor act when it
        // ends.
        dCc_c::ClearHits(&cylinder);
    } else {
        terminalVelocity = kMaxFall;
        Tick();
        horzSpeed = kCrawlSpeed;
        Move(nullptr);
        if (GroundHit()) {
            if (!soundTimer) Sound::PlayBank3(kLandSound, &cameraPosition.x);
            velocity.y = kHopSpeed;
            if (versus() && !coinTimer) {
                // The coin's yaw depends on the path point: point 4 gives 16384, a quarter turn,
                // and point 1 gives 65536, which wraps to 0. Point 0 is kept out of the division.
                const u16 rotation[3] = {0, u16(point ? 0x10000 / point : 0), 0};
                auto* coin = static_cast<dActor_c*>(Actor::Spawn(kProfileCoin, 2, &position, rotation, area, kNoSlot));
                if (coin) coin->velocity.y = kCoinRise;
                if (!soundTimer) Sound::PlayBank3(kCoinSound, &cameraPosition.x);
                coinTimer = kCoinEvery;
            }
        }
        FollowPath();
        UpdateMatrices();
        // Must follow Tick, which reads these hits.
        dCc_c::ClearHits(&cylinder);
    }
    const Player* p = ClosestPlayer();
    // Without this call the cylinder takes no part in collision, so while the closest player is in
    // texture form the ball can neither bite nor be stunned.
    if (p && !p->mTextureForm) dCc_c::Register(&cylinder);
    return 1;
}

s32 UnchainedGnarl::Render() {
    // The scale goes to the body alone, so the swelling of a stun does not show on the links.
    if (body.data.file) body.ModelAnim::Render(&classVector.x);
    // The last link is left undrawn; its position is where the star is held.
    for (int i = 0; i < kGnarlLinks - 1; ++i)
        if (links[i].data.file) Model::Render(&links[i], nullptr);
    return 1;
}

