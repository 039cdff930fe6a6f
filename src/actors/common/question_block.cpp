// The item blocks: set-up and clean-up, the frame, the strikes and the three
// states, the model matrix, the shadow and drawing. The content routines and
// the module's pairs are in question_block_contents.cpp.
#include "src/actors/common/question_block.h"

#include "hosting/models/model_entries.h"
#include "qvo/backup/backup_services.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/held_files.h"
#include "src/actors/common/invisible_secret.h"
#include "src/collision/bg_check.h"
#include "src/framework/actor_services.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/particle/particle_manager_services.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

// Lengths, speeds and scales are fixed point with 12 fraction bits, so 4096 is 1.0. By that
// measure kBumpSpeed is 30.0, kBumpGravity is -8.0 and kWaterMargin is 50.0.
constexpr fx32 kOne = 4096;
constexpr fx32 kTerminalVelocity = -0x3C000, kBumpGravity = -0x8000, kBumpSpeed = 0x1E000;
constexpr fx32 kMeshScale = 409;
constexpr fx32 kCullRange = 0x8C000, kCullHeight = 0x46000;
constexpr fx32 kNearRange = 0x118000, kNearRangeLevel28 = 0x460000, kNearHeight = 0x46000;
constexpr fx32 kGiantBelowRange = 0xC8000;
constexpr fx32 kWaterMargin = 0x32000;
constexpr fx32 kContentAbove = 0x32000;
constexpr fx32 kShakeRange = 1500 * kOne;
constexpr s32 kUsedFrames = 300, kReappearDistance = 100;
// Angles are 16 bits for a full turn: the bump starts at a quarter turn and advances a sixteenth
// per frame. TickHit counts down before it tests, so 7 frames give six poses, at 0x4000 to 0x9000,
// and the seventh tick ends the bump.
constexpr u16 kBumpFrames = 7, kBumpStart = 0x4000, kBumpStep = 0x1000;
constexpr u32 kActiveBlocksBit = 0x80000000u;
constexpr u32 kOutsideClip = 0x8;
constexpr fx32 kFloorProbeAbove = 40 * kOne, kFloorProbeRange = 1000 * kOne;

enum : s32 { kIdle = 0, kHit = 1, kUsed = 2 };

Model* model_of(QuestionBlock* b) { return reinterpret_cast<Model*>(b->model); }
// Gives 0 to 5 for ids 20 to 25. The subtraction is unsigned, so an id below 20 wraps to a huge
// value and fails InitResources' single upper-bound test.
u32 kind_of(const QuestionBlock* b) { return u32(b->profileId - kProfileQuestionBlock); }
bool versus() { return game_level_words().versus_mode != 0; }

// Takes one reference to a file; the bit records it.
void* take(SharedFilePtr* f, u16 bit, u16* held, bool model) {
    return take_held_file<HeldWhen::ItLoaded>(f, bit, held, model ? FileLoad::Model : FileLoad::Bytes);
}

void unregister(QuestionBlock* b) {
    // The registration test lets Behavior call this on every frame in which the block must not be
    // solid.
    if (dBgW::IsRegistered(&b->mesh)) dBgW::Unregister(&b->mesh);
}

// The files of what the block may let out, by id and content.
struct ContentFiles {
    SharedFilePtr* list[3];
    u16 bits[3];
};
ContentFiles content_files(const QuestionBlock* b, const QuestionBlockFiles& f) {
    // Slots left unfilled keep a null file and bit 0. InitResources and CleanupResources both walk
    // all three slots, so the two must get the same answer from here.
    ContentFiles c{};
    const u32 kind = kind_of(b);
    if (kind == 2) {
        c.list[0] = f.wingFeather;
        c.bits[0] = kQbHeldFeather;
        return c;
    }
    // Cap blocks stop here, since their cap file is handled apart by its own table.
    if (kind > 1) return c;
    switch (b->content) {
        case 2: c.list[0] = f.oneUp; c.bits[0] = kQbHeldContent; break;
        case 3: c.list[0] = f.shell; c.bits[0] = kQbHeldContent; break;
        case 4: c.list[0] = f.giantMushroom; c.bits[0] = kQbHeldContent; break;
        case 5: c.list[0] = f.wingFeather; c.bits[0] = kQbHeldFeather; break;
        case 6: break;
        case 7: c.list[0] = f.walkingBomb; c.bits[0] = kQbHeldContent; break;
        default: return c;
    }
    // Contents 5 to 7 hold the power-flower pair too.
    if (b->content >= 5) {
        c.list[1] = f.flowerA;
        c.bits[1] = kQbHeldFlowerA;
        c.list[2] = f.flowerB;
        c.bits[2] = kQbHeldFlowerB;
    }
    return c;
}

BgActorFiles mesh_files(const QuestionBlock* b, const QuestionBlockFiles& f) {
    return BgActorFiles{f.blockModel[kind_of(b)], f.collision, level_clps_table()};
}

}  // namespace

// Only id 20 can be inactive. A missing save record counts as inactive too.
bool QuestionBlock::IsInactive() const {
    if (profileId != kProfileQuestionBlock) return false;
    const auto* record = reinterpret_cast<const SaveFileRecord*>(data_0209caa0());
    return !record || !(record->fileFlags & kActiveBlocksBit);
}

// ---- Set-up and clean-up ----

s32 QuestionBlock::InitResources() {
    const u32 kind = kind_of(this);
    // The kind indexes the model and cap tables below, so anything out of range is turned away
    // before a file is taken.
    if (kind > 5) return 0;
    const QuestionBlockFiles f = question_block_files();
    // A parameter of 0x0201 gives content 1 and star number 2; 0xFFFF gives 0 for both. GiveCoins
    // reads the second byte from the parameter again, because there 255 stands for 1 and not 0.
    content = (param & 0xFF) == 0xFF ? 0 : u8(param);
    const u8 star = u8(param >> 8);
    starNumber = star == 0xFF ? 0 : star;
    // Bit 7 marks "no entry", so a clean-up after an early return releases nothing from the slot
    // table.
    starSlot = 0xFF;

    void* block_model = take(f.blockModel[kind], kQbHeldModel, &filesHeld, true);
    if (block_model) {
        model_setfile(model_of(this), block_model, 1, -1);
        // Set only once the model has its file; Render tests this bit before drawing.
        filesHeld |= kQbHeldModelSet;
    }
    if (kind == 0) {
        if (void* m = take(f.inactiveModel, kQbHeldInactiveModel, &filesHeld, true))
            inactive.Model::DoSetFile(m, 1, -1);
        take(f.inactiveAnim, kQbHeldInactiveAnim, &filesHeld, false);
        inactive.anim.speed = kOne;
    }
    // These are the kinds for which RunContent may put a walking bomb in place of the usual
    // content. Id 20 with content 7 takes the same file a second time under kQbHeldContent, and
    // each bit is given back on its own.
    if (kind == 0 || kind >= 3) take(f.walkingBomb, kQbHeldBomb, &filesHeld, true);
    if (kind >= 3) {
        // Ids 23, 24 and 25 map to cap kinds 0, 2 and 1. CleanupResources and RunContent carry the
        // same table; if one changes alone, the cap file taken is not the one given back or
        // spawned.
        static constexpr u32 kCapKind[3] = {0, 2, 1};
        take(f.caps[kCapKind[kind - 3]], kQbHeldCap, &filesHeld, true);
    }
    const ContentFiles c = content_files(this, f);
    for (int i = 0; i < 3; ++i) take(c.list[i], c.bits[i], &filesHeld, true);
    shadow.ShadowModel::InitCylinder();

    // EnterIdle zeroes bumpOffset, which UpdateModelMatrix adds to the height, so the state is
    // entered before the matrices are built.
    QuestionBlock_row::states::ChangeState(this, kIdle);
    terminalVelocity = kTerminalVelocity;
    classVector = {kOne, kOne, kOne};
    UpdateModelMatrix();
    shadowMatrix = ModelMatrix();
    // A refused collision file: no block rather than one the player passes.
    const BgActorFiles row = mesh_files(this, f);
    // The mesh helper works on a byte holding just the two low bits, model and collision. They are
    // merged back on both the failing and the successful path, so the clean-up sees what was
    // really taken.
    u8 held = u8(filesHeld & 3);
    if (!row.kcl || !dBgActor_c_TakeMesh(this, &row, kMeshScale, &held)) {
        filesHeld = u16((filesHeld & ~3u) | held);
        return 0;
    }
    filesHeld = u16((filesHeld & ~3u) | held);
    // The height clamp in Behavior and the water test in CanBeHit both measure from this value,
    // which the bump does not change.
    restY = position.y;
    if (content == kQbStar) starSlot = u8(SlotTable12::Take(this, starNumber, 2));
    if (kind == 2) content = 0;
    return 1;
}

s32 QuestionBlock::CleanupResources() {
    // The mesh leaves the collision world before its collision file is released.
    unregister(this);
    {
        const QuestionBlockFiles f = question_block_files();
        const BgActorFiles row = mesh_files(this, f);
        u8 held = u8(filesHeld & 3);
        // Covers the block model and the collision file together, which is why both low bits are
        // cleared next.
        dBgActor_c_ReleaseFiles(&row, &held);
        filesHeld &= u16(~3u);
        give_back_held_file(f.inactiveModel, kQbHeldInactiveModel, &filesHeld);
        give_back_held_file(f.inactiveAnim, kQbHeldInactiveAnim, &filesHeld);
        give_back_held_file(f.walkingBomb, kQbHeldBomb, &filesHeld);
        const u32 kind = kind_of(this);
        if (kind >= 3 && kind <= 5) {
            static constexpr u32 kCapKind[3] = {0, 2, 1};
            give_back_held_file(f.caps[kCapKind[kind - 3]], kQbHeldCap, &filesHeld);
        }
        // The content byte of id 22 was forced to 0 after the files were
        // taken: its feather is found by the id again.
        const ContentFiles c = content_files(this, f);
        for (int i = 0; i < 3; ++i) give_back_held_file(c.list[i], c.bits[i], &filesHeld);
    }
    if (!(starSlot & 0x80)) SlotTable12::Release(&starSlot);
    // Back to "no entry", so that a repeated clean-up cannot release the slot twice.
    starSlot = 0xFF;
    return 1;
}

// ---- The frame ----

s32 QuestionBlock::Behavior() {
    QuestionBlock_row::states::TickState(this);
    // The state is tested after the tick, so the rest of the frame follows the state the tick left
    // behind. A used block neither moves nor updates its matrices.
    if (stateIndex != kUsed) {
        Move(nullptr);
        // Gravity acts in the idle state as well, and this clamp is what holds the block up.
        // Clearing the downward speed keeps it from building up while the block rests.
        if (position.y < restY) {
            position.y = restY;
            if (velocity.y < 0) velocity.y = 0;
        }
        UpdateModelMatrix();
        UpdateShadow();
    }
    mesh.SetCullRange(kCullRange);
    mesh.SetCullHeightOffset(kCullHeight);
    // Only an idle, active block is solid; in the hit and used states the mesh is taken out.
    if (stateIndex == kIdle) {
        if (IsInactive()) {
            inactive.anim.Advance();
            unregister(this);
        } else if (versus()) {
            if (!dBgW::IsRegistered(&mesh)) dBgW::Register(&mesh, this);
        } else {
            // The range is four times as long in level 28.
            const fx32 range = game_current_level() == 28 ? kNearRangeLevel28 : kNearRange;
            dBgActor_c::UpdateClsnByRange(this, range, kNearHeight);
            // The range update may have left the mesh unregistered, and the transform is passed on
            // only while it is registered.
            if (dBgW::IsRegistered(&mesh)) dBgW_KcMbg::SetTransform(&mesh, &clsnMatrix, s16(rotation[1]));
        }
    } else {
        unregister(this);
    }
    return 1;
}

// The model matrix holds the position divided by 8, so x = 800.0 is stored as 100.0, while the
// collision matrix holds it in full. Both include bumpOffset and therefore rise together. The
// squash in classVector is not part of either; Render applies it to the model alone.
void QuestionBlock::UpdateModelMatrix() {
    Matrix4x3& m = ModelMatrix();
    Mtx43::LoadRotationY(&m, rotation[1]);
    m.m[3][0] = position.x >> 3;
    m.m[3][1] = (position.y + bumpOffset) >> 3;
    m.m[3][2] = position.z >> 3;
    if (IsInactive()) inactive.transform = m;
    clsnMatrix = m;
    clsnMatrix.m[3][0] = position.x;
    clsnMatrix.m[3][1] = position.y + bumpOffset;
    clsnMatrix.m[3][2] = position.z;
}

// Probes from 40.0 above the block. With no ground found it returns the block's own height, which
// UpdateShadow turns into the smallest drop of 1.0.
fx32 QuestionBlock::FindFloor() {
    dBgCh_Gnd ground;
    Vec3 from = position;
    from.y += kFloorProbeAbove;
    dBgCh_Gnd::SetPos(&ground, &from, this);
    ground.searchRange = kFloorProbeRange;
    return dBgCh_Gnd::Check(&ground) ? ground.height : position.y;
}

void QuestionBlock::UpdateShadow() {
    // Outside versus mode the probe is skipped while the flag is set, and the last floorY stays in
    // use.
    if (!(actorFlags & kOutsideClip) || versus()) floorY = FindFloor();
    fx32 h = position.y - floorY;
    if (h < kOne) h = kOne;
    clipHeightOffset = (h + 20 * kOne) / -2;
    // Summed in 64 bits because a very large drop would overflow fx32. A drop of 108.0 gives (108
    // + 532) / 16 = 40.0.
    const s64 sum = s64(h) + 532 * kOne;
    clipRadius = sum > 0x7FFFFFFF ? 0x200000 >> 4 : fx32(sum >> 4);
    Mtx43::LoadRotationY(&shadowMatrix, rotation[1]);
    shadowMatrix.m[3][0] = position.x >> 3;
    shadowMatrix.m[3][1] = (position.y - 32 * kOne) >> 3;
    shadowMatrix.m[3][2] = position.z >> 3;
    // The shadow narrows as the drop grows: 150.0 wide at a drop of 320.0, and never below 10.0
    // before scaling. The bump's sideways scale then widens it, and that product needs 64 bits:
    // 180.0 times 2.0 already exceeds 32 before the shift.
    fx32 width = 180 * kOne - fx32(s64(h) * 3 / 32);
    if (width < 10 * kOne) width = 10 * kOne;
    width = fx32((s64(width) * classVector.x) >> 12);
    dBgActor_c::UpdateShadow(this, &shadow, &shadowMatrix, width, h + 20 * kOne, width, 15);
}

s32 QuestionBlock::Render() {
    if (stateIndex == kUsed) return 1;
    if (IsInactive()) {
        if (inactive.data.file) inactive.ModelAnim::Render(nullptr);
        return 1;
    }
    if (filesHeld & kQbHeldModelSet) Model::Render(model_of(this), &classVector.x);
    return 1;
}

// ---- Strikes ----

bool QuestionBlock::CanBeHit() {
    const s8 level = game_current_level();
    if (level == 21 && water_height() >= restY - kWaterMargin) return false;
    if (level != 33) {
        const Player* p = ClosestPlayer();
        if (p && p->mInWater) return false;
    }
    return true;
}

s32 QuestionBlock::OnHitFromUnderneath(Player* player) {
    if (stateIndex == kHit) return 0;
    gravity = kBumpGravity;
    // Set before CanBeHit, so a refused strike from below still makes the block hop but releases
    // nothing. The other two strike handlers give no speed.
    velocity.y = kBumpSpeed;
    if (!CanBeHit()) return 0;
    hitterByte = player ? u8(player->param) : 0;
    QuestionBlock_row::states::ChangeState(this, kHit);
    return 0;
}

s32 QuestionBlock::OnHitByMegaChar(Player* player) {
    if (stateIndex == kHit || !CanBeHit()) return 0;
    // Awarded only past the state test, so a giant who stays below the block is not paid again
    // during the bump.
    if (player) player->AwardChainBonus();
    hitterByte = player ? u8(player->param) : 0;
    QuestionBlock_row::states::ChangeState(this, kHit);
    return 0;
}

s32 QuestionBlock::OnStruck(Player* player) {
    if (stateIndex == kHit || !CanBeHit()) return 0;
    // The striker's byte is kept until the bump ends, when ContentCell turns it into the hitter
    // index. Without a player it is 0.
    hitterByte = player ? u8(player->param) : 0;
    QuestionBlock_row::states::ChangeState(this, kHit);
    return 0;
}

// ---- The states ----

s32 QuestionBlock::EnterIdle() {
    // The bump ends with the block still squashed and raised, and EnterUsed leaves it so; this
    // puts both right when the block reappears.
    bumpOffset = 0;
    classVector = {kOne, kOne, kOne};
    gravity = kBumpGravity;
    return 1;
}

s32 QuestionBlock::TickIdle() {
    if (IsInactive()) return 1;
    Player* p = ClosestPlayer();
    // A giant player needs no contact: being lower than the block and within 200.0 horizontally is
    // enough, however far below.
    if (p && p->mGiantForm && p->position.y < position.y &&
        Vec3::HorzDist(&p->position, &position) < kGiantBelowRange)
        slot_call<slot::OnHitByMegaChar>(static_cast<dActor_c*>(this), p);
    return 1;
}

s32 QuestionBlock::EnterHit() {
    camera_shake_by_proximity(&position, kShakeRange);
    bumpAngle = kBumpStart;
    bumpCount = kBumpFrames;
    return 1;
}

s32 QuestionBlock::TickHit() {
    if (bumpCount) --bumpCount;
    if (bumpCount) {
        const s32 s = sin_of(bumpAngle);
        // At the first pose the sine is 1.0, giving a height of about 1.6, a width of 1.0 and no
        // offset. At sine 0 the height is about 1.0, the width 2.0 and the offset 13.0, so the
        // block flattens and spreads as it rises.
        classVector.y = ((s + kOne) * 0x999 + kOne / 2) / kOne + 0x666;
        classVector.x = classVector.z = (kOne - s) + kOne;
        bumpOffset = (kOne - s) * 13;
        bumpAngle = u16(bumpAngle + kBumpStep);
        return 1;
    }
    if (dActor_c* secret = secretLink) {
        // The link is cleared before the credit, so the secret is credited once. The id test
        // guards the cast below.
        secretLink = nullptr;
        if (secret->profileId == kProfileInvisibleSecret)
            static_cast<daSCoin_c*>(secret)->CreditFromBlock();
    }
    Sound::PlayBank3(0, &cameraPosition.x);
    const Vec3 at = {position.x, position.y + kContentAbove, position.z};
    dPa_c::Spawn(11, at.x, at.y, at.z);
    dPa_c::Spawn(13, at.x, at.y, at.z);
    const u32 kind = kind_of(this);
    dPa_c::Spawn(kind == 0 ? 12 : kind <= 2 ? 16 : 9, at.x, at.y, at.z);
    // Coins, star and one-up end the block inside this call, yet the state change and the rest of
    // Behavior still use the object. A content routine must therefore leave it in place.
    RunContent();
    QuestionBlock_row::states::ChangeState(this, kUsed);
    return 1;
}

s32 QuestionBlock::EnterUsed() {
    // The bump counter now serves as the wait before the block may return.
    bumpCount = kUsedFrames;
    gravity = kBumpGravity;
    return 1;
}

s32 QuestionBlock::TickUsed() {
    if (bumpCount) --bumpCount;
    // Once the counter is 0 it stays there, and the distance is tested each frame until the
    // closest player has moved away.
    if (!bumpCount && !IsClosestPlayerNear(kReappearDistance)) QuestionBlock_row::states::ChangeState(this, kIdle);
    return 1;
}

// ---- The C entries the seat's words run ----

Model* model_member(QuestionBlock* self) { return model_of(self); }
Model* later_model_member(QuestionBlock* self) { return &self->inactive; }
Model* question_block_probe_model(QuestionBlock* self) {
    // Goes by the id alone, whichever look is being drawn.
    return process_profile_id(self) == 20 ? later_model_member(self) : model_member(self);
}
