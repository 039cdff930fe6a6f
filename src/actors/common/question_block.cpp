// The item blocks: set-up and clean-up, the frame, the strikes and the three
// states, the model matrix, the shadow and drawing. The content routines and
// the module's pairs are in question_block_contents.cpp.
#include "src/actors/common/question_block.h"

#include "hosting/models/model_entries.h"
#include "qvo/backup/backup_services.h"
#include "src/actors/common/block_services.h"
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
constexpr u16 kBumpFrames = 7, kBumpStart = 0x4000, kBumpStep = 0x1000;
constexpr u32 kActiveBlocksBit = 0x80000000u;
constexpr u32 kOutsideClip = 0x8;
constexpr fx32 kFloorProbeAbove = 40 * kOne, kFloorProbeRange = 1000 * kOne;

enum : s32 { kIdle = 0, kHit = 1, kUsed = 2 };

Model* model_of(QuestionBlock* b) { return reinterpret_cast<Model*>(b->model); }
u32 kind_of(const QuestionBlock* b) { return u32(b->profileId - kProfileQuestionBlock); }
bool versus() { return game_level_words().versus_mode != 0; }

// Takes one reference to a file; the bit records it.
void* take(SharedFilePtr* f, u16 bit, u16* held, bool model) {
    if (!f) return nullptr;
    void* data = model ? SharedFilePtr::LoadBMD(f) : SharedFilePtr::Load(f);
    if (data) *held |= bit;
    return data;
}
void give_back(SharedFilePtr* f, u16 bit, u16* held) {
    if (f && (*held & bit)) SharedFilePtr::Release(f);
    *held &= u16(~bit);
}

void unregister(QuestionBlock* b) {
    if (dBgW::IsRegistered(&b->mesh)) dBgW::Unregister(&b->mesh);
}

// The files of what the block may let out, by id and content.
struct ContentFiles {
    SharedFilePtr* list[3];
    u16 bits[3];
};
ContentFiles content_files(const QuestionBlock* b, const QuestionBlockFiles& f) {
    ContentFiles c{};
    const u32 kind = kind_of(b);
    if (kind == 2) {
        c.list[0] = f.wingFeather;
        c.bits[0] = kQbHeldFeather;
        return c;
    }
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

bool QuestionBlock::IsInactive(const QuestionBlock* b) {
    if (b->profileId != kProfileQuestionBlock) return false;
    const auto* record = reinterpret_cast<const SaveFileRecord*>(data_0209caa0());
    return !record || !(record->fileFlags & kActiveBlocksBit);
}

// ---- Set-up and clean-up ----

s32 QuestionBlock::InitResources(QuestionBlock* b) {
    const u32 kind = kind_of(b);
    if (kind > 5) return 0;
    const QuestionBlockFiles f = question_block_files();
    b->content = (b->param & 0xFF) == 0xFF ? 0 : u8(b->param);
    const u8 star = u8(b->param >> 8);
    b->starNumber = star == 0xFF ? 0 : star;
    b->starSlot = 0xFF;

    void* block_model = take(f.blockModel[kind], kQbHeldModel, &b->filesHeld, true);
    if (block_model) {
        model_setfile(model_of(b), block_model, 1, -1);
        b->filesHeld |= kQbHeldModelSet;
    }
    if (kind == 0) {
        if (void* m = take(f.inactiveModel, kQbHeldInactiveModel, &b->filesHeld, true))
            b->inactive.Model::DoSetFile(m, 1, -1);
        take(f.inactiveAnim, kQbHeldInactiveAnim, &b->filesHeld, false);
        b->inactive.anim.speed = kOne;
    }
    if (kind == 0 || kind >= 3) take(f.walkingBomb, kQbHeldBomb, &b->filesHeld, true);
    if (kind >= 3) {
        static constexpr u32 kCapKind[3] = {0, 2, 1};
        take(f.caps[kCapKind[kind - 3]], kQbHeldCap, &b->filesHeld, true);
    }
    const ContentFiles c = content_files(b, f);
    for (int i = 0; i < 3; ++i) take(c.list[i], c.bits[i], &b->filesHeld, true);
    b->shadow.InitCylinder();

    QuestionBlock_row::states::ChangeState(b, kIdle);
    b->terminalVelocity = kTerminalVelocity;
    b->classVector = {kOne, kOne, kOne};
    UpdateModelMatrix(b);
    b->shadowMatrix = b->ModelMatrix();
    // A refused collision file: no block rather than one the player passes.
    const BgActorFiles row = mesh_files(b, f);
    u8 held = u8(b->filesHeld & 3);
    if (!row.kcl || !dBgActor_c_TakeMesh(b, &row, kMeshScale, &held)) {
        b->filesHeld = u16((b->filesHeld & ~3u) | held);
        return 0;
    }
    b->filesHeld = u16((b->filesHeld & ~3u) | held);
    b->restY = b->position.y;
    if (b->content == kQbStar) b->starSlot = u8(SlotTable12::Take(b, b->starNumber, 2));
    if (kind == 2) b->content = 0;
    return 1;
}

s32 QuestionBlock::CleanupResources(QuestionBlock* b) {
    unregister(b);
    {
        const QuestionBlockFiles f = question_block_files();
        const BgActorFiles row = mesh_files(b, f);
        u8 held = u8(b->filesHeld & 3);
        dBgActor_c_ReleaseFiles(&row, &held);
        b->filesHeld &= u16(~3u);
        give_back(f.inactiveModel, kQbHeldInactiveModel, &b->filesHeld);
        give_back(f.inactiveAnim, kQbHeldInactiveAnim, &b->filesHeld);
        give_back(f.walkingBomb, kQbHeldBomb, &b->filesHeld);
        const u32 kind = kind_of(b);
        if (kind >= 3 && kind <= 5) {
            static constexpr u32 kCapKind[3] = {0, 2, 1};
            give_back(f.caps[kCapKind[kind - 3]], kQbHeldCap, &b->filesHeld);
        }
        // The content byte of id 22 was forced to 0 after the files were
        // taken: its feather is found by the id again.
        const ContentFiles c = content_files(b, f);
        for (int i = 0; i < 3; ++i) give_back(c.list[i], c.bits[i], &b->filesHeld);
    }
    if (!(b->starSlot & 0x80)) SlotTable12::Release(&b->starSlot);
    b->starSlot = 0xFF;
    return 1;
}

// ---- The frame ----

s32 QuestionBlock::Behavior(QuestionBlock* b) {
    QuestionBlock_row::states::TickState(b);
    if (b->stateIndex != kUsed) {
        b->Move(nullptr);
        if (b->position.y < b->restY) {
            b->position.y = b->restY;
            if (b->velocity.y < 0) b->velocity.y = 0;
        }
        UpdateModelMatrix(b);
        UpdateShadow(b);
    }
    b->mesh.SetCullRange(kCullRange);
    b->mesh.SetCullHeightOffset(kCullHeight);
    if (b->stateIndex == kIdle) {
        if (IsInactive(b)) {
            b->inactive.anim.Advance();
            unregister(b);
        } else if (versus()) {
            if (!dBgW::IsRegistered(&b->mesh)) dBgW::Register(&b->mesh, b);
        } else {
            const fx32 range = game_current_level() == 28 ? kNearRangeLevel28 : kNearRange;
            dBgActor_c::UpdateClsnByRange(b, range, kNearHeight);
            if (dBgW::IsRegistered(&b->mesh)) dBgW_KcMbg::SetTransform(&b->mesh, &b->clsnMatrix, s16(b->rotation[1]));
        }
    } else {
        unregister(b);
    }
    return 1;
}

void QuestionBlock::UpdateModelMatrix(QuestionBlock* b) {
    Matrix4x3& m = b->ModelMatrix();
    Mtx43::LoadRotationY(&m, b->rotation[1]);
    m.m[3][0] = b->position.x >> 3;
    m.m[3][1] = (b->position.y + b->bumpOffset) >> 3;
    m.m[3][2] = b->position.z >> 3;
    if (IsInactive(b)) b->inactive.transform = m;
    b->clsnMatrix = m;
    b->clsnMatrix.m[3][0] = b->position.x;
    b->clsnMatrix.m[3][1] = b->position.y + b->bumpOffset;
    b->clsnMatrix.m[3][2] = b->position.z;
}

fx32 QuestionBlock::FindFloor(QuestionBlock* b) {
    dBgCh_Gnd ground;
    Vec3 from = b->position;
    from.y += kFloorProbeAbove;
    dBgCh_Gnd::SetPos(&ground, &from, b);
    ground.searchRange = kFloorProbeRange;
    return dBgCh_Gnd::Check(&ground) ? ground.height : b->position.y;
}

void QuestionBlock::UpdateShadow(QuestionBlock* b) {
    if (!(b->actorFlags & kOutsideClip) || versus()) b->floorY = FindFloor(b);
    fx32 h = b->position.y - b->floorY;
    if (h < kOne) h = kOne;
    b->clipHeightOffset = (h + 20 * kOne) / -2;
    const s64 sum = s64(h) + 532 * kOne;
    b->clipRadius = sum > 0x7FFFFFFF ? 0x200000 >> 4 : fx32(sum >> 4);
    Mtx43::LoadRotationY(&b->shadowMatrix, b->rotation[1]);
    b->shadowMatrix.m[3][0] = b->position.x >> 3;
    b->shadowMatrix.m[3][1] = (b->position.y - 32 * kOne) >> 3;
    b->shadowMatrix.m[3][2] = b->position.z >> 3;
    fx32 width = 180 * kOne - fx32(s64(h) * 3 / 32);
    if (width < 10 * kOne) width = 10 * kOne;
    width = fx32((s64(width) * b->classVector.x) >> 12);
    dBgActor_c::UpdateShadow(b, &b->shadow, &b->shadowMatrix, width, h + 20 * kOne, width, 15);
}

s32 QuestionBlock::Render(QuestionBlock* b) {
    if (b->stateIndex == kUsed) return 1;
    if (IsInactive(b)) {
        if (b->inactive.data.file) b->inactive.ModelAnim::Render(nullptr);
        return 1;
    }
    if (b->filesHeld & kQbHeldModelSet) Model::Render(model_of(b), &b->classVector.x);
    return 1;
}

// ---- Strikes ----

bool QuestionBlock::CanBeHit(QuestionBlock* b) {
    const s8 level = game_current_level();
    if (level == 21 && water_height() >= b->restY - kWaterMargin) return false;
    if (level != 33) {
        const Player* p = b->ClosestPlayer();
        if (p && p->mInWater) return false;
    }
    return true;
}

s32 QuestionBlock::OnHitFromUnderneath(QuestionBlock* b, Player* player) {
    if (b->stateIndex == kHit) return 0;
    b->gravity = kBumpGravity;
    b->velocity.y = kBumpSpeed;
    if (!CanBeHit(b)) return 0;
    b->hitterByte = player ? u8(player->param) : 0;
    QuestionBlock_row::states::ChangeState(b, kHit);
    return 0;
}

s32 QuestionBlock::OnHitByMegaChar(QuestionBlock* b, Player* player) {
    if (b->stateIndex == kHit || !CanBeHit(b)) return 0;
    if (player) player->AwardChainBonus();
    b->hitterByte = player ? u8(player->param) : 0;
    QuestionBlock_row::states::ChangeState(b, kHit);
    return 0;
}

s32 QuestionBlock::OnStruck(QuestionBlock* b, Player* player) {
    if (b->stateIndex == kHit || !CanBeHit(b)) return 0;
    b->hitterByte = player ? u8(player->param) : 0;
    QuestionBlock_row::states::ChangeState(b, kHit);
    return 0;
}

// ---- The states ----

s32 QuestionBlock::EnterIdle(QuestionBlock* b) {
    b->bumpOffset = 0;
    b->classVector = {kOne, kOne, kOne};
    b->gravity = kBumpGravity;
    return 1;
}

s32 QuestionBlock::TickIdle(QuestionBlock* b) {
    if (IsInactive(b)) return 1;
    Player* p = b->ClosestPlayer();
    if (p && p->mGiantForm && p->position.y < b->position.y &&
        Vec3::HorzDist(&p->position, &b->position) < kGiantBelowRange)
        slot_call<slot::OnHitByMegaChar>(static_cast<dActor_c*>(b), p);
    return 1;
}

s32 QuestionBlock::EnterHit(QuestionBlock* b) {
    camera_shake_by_proximity(&b->position, kShakeRange);
    b->bumpAngle = kBumpStart;
    b->bumpCount = kBumpFrames;
    return 1;
}

s32 QuestionBlock::TickHit(QuestionBlock* b) {
    if (b->bumpCount) --b->bumpCount;
    if (b->bumpCount) {
        const s32 s = sin_of(b->bumpAngle);
        b->classVector.y = ((s + kOne) * 0x999 + kOne / 2) / kOne + 0x666;
        b->classVector.x = b->classVector.z = (kOne - s) + kOne;
        b->bumpOffset = (kOne - s) * 13;
        b->bumpAngle = u16(b->bumpAngle + kBumpStep);
        return 1;
    }
    if (dActor_c* secret = b->secretLink) {
        b->secretLink = nullptr;
        if (secret->profileId == kProfileInvisibleSecret)
            daSCoin_c::CreditFromBlock(static_cast<daSCoin_c*>(secret));
    }
    Sound::PlayBank3(0, &b->cameraPosition.x);
    const Vec3 at = {b->position.x, b->position.y + kContentAbove, b->position.z};
    dPa_c::Spawn(11, at.x, at.y, at.z);
    dPa_c::Spawn(13, at.x, at.y, at.z);
    const u32 kind = kind_of(b);
    dPa_c::Spawn(kind == 0 ? 12 : kind <= 2 ? 16 : 9, at.x, at.y, at.z);
    RunContent(b);
    QuestionBlock_row::states::ChangeState(b, kUsed);
    return 1;
}

s32 QuestionBlock::EnterUsed(QuestionBlock* b) {
    b->bumpCount = kUsedFrames;
    b->gravity = kBumpGravity;
    return 1;
}

s32 QuestionBlock::TickUsed(QuestionBlock* b) {
    if (b->bumpCount) --b->bumpCount;
    if (!b->bumpCount && !b->IsClosestPlayerNear(kReappearDistance)) QuestionBlock_row::states::ChangeState(b, kIdle);
    return 1;
}

// ---- The C entries the seat's words run ----

Model* model_member(QuestionBlock* self) { return model_of(self); }
Model* later_model_member(QuestionBlock* self) { return &self->inactive; }
Model* question_block_probe_model(QuestionBlock* self) {
    return process_profile_id(self) == 20 ? later_model_member(self) : model_member(self);
}
