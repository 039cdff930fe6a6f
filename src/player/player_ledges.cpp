// Ledge grabs from the air and from a fall, the ledge search, and the small
// entries other code asks of the player: the burning floor, the punch window,
// being grabbed and following the holder's hand.
#include "src/collision/bg_check.h"
#include "src/player/player_data.h"
#include "src/player/player_moves.h"

using namespace player_moves;

namespace {

// Decides whether an airborne player catches a ledge, and also handles being grabbed and a few
// short queries. Both grab entries run their refusals first and call FindLedge last, because a
// successful search already moves and turns the player. They then set mStep before entering
// ST_LEDGE_HANG, whose Init reads it. Being held works through a link: EnterGrabbed stores the
// holder, and FollowHolder looks it up again to place the body by the holder's hand.
constexpr fx32 kProbeAhead = 0x40000, kProbeAheadGiant = 0xD0000;      // 64.0, 208.0
constexpr fx32 kProbeAbove = 819200, kProbeAboveGiant = 2048000;       // 200.0, 500.0
constexpr fx32 kLedgeAbove = 100 * 4096, kLedgeAboveGiant = 0x190000;  // 100.0, 400.0
// 3843 / 4096 is about 0.938, so the top may slope by roughly 20 degrees at most.
constexpr fx32 kFlatTop = 3843;
// A wall normal may point upwards by about 10 degrees at most (710 / 4096 is about 0.173);
// anything flatter is a slope, not a ledge face.
constexpr fx32 kWallSteepest = 710;
constexpr fx32 kLineRaise = 100 * 4096;
constexpr fx32 kHeadRoom = 10 * 4096;
constexpr fx32 kFallGrabSpeed = 81920;                                // 20.0, per character
constexpr fx32 kFallGrabAbove = 160 * 4096, kFallGrabAboveGiant = 450 * 4096;
constexpr u8 kHangGrab = 1, kHangFromFall = 0;
constexpr u32 kHeldFlag = 0x4000;
constexpr u16 kHolderTongueFirst = 432, kHolderTongueLast = 439;
constexpr u16 kProfileHandHolder = 189;

// Refusals shared by both grabs. A ground pound blocks them only once it is past step 0.
bool protected_from_ledges(const Player* p) {
    return p->GetHealth() <= 0 || p->mTarget || p->mHeldObj || p->mPoleNode || p->mGrabber || p->mCarrier ||
           p->mGiantForm || p->mAltForm || p->IsOnLedge() ||
           (p->IsInState(ST_GROUND_POUND) && p->mStep != 0);
}

bool line_hits(dBgCh_Lin& line, const Vec3& from, const Vec3& to, Player* p) {
    dBgCh_Lin::SetLine(&line, &from, &to, p);
    return dBgCh_Lin::Check(&line) != 0;
}

// The profile check is what makes the cast valid; null or any other actor gives null.
Player* as_player(dActor_c* a) { return a && a->profileId == kPlayerProfileId ? static_cast<Player*>(a) : nullptr; }

}  // namespace

bool Player::IsOnLedge() const { return IsInState(ST_LEDGE_HANG) || IsInState(ST_LEDGE_CLIMB); }

s32 Player::TryLedgeGrab() {
    if (protected_from_ledges(this) || !mAirborne || velocity.y > 0) return 0;
    if (!FindLedge(position.y, false)) return 0;
    mStep = kHangGrab;
    ChangeState(ST_LEDGE_HANG);
    return 1;
}

s32 Player::TryLedgeGrabFromFall() {
    if (!IsInState(ST_FALL) || IsInState(ST_CEILING_HANG) || mLedgeBlockTimer) return 0;
    if (protected_from_ledges(this) || !mAirborne || horzSpeed > scaled(this, kFallGrabSpeed)) return 0;
    const fx32 above = mGiantForm ? kFallGrabAboveGiant : kFallGrabAbove;
    // Too close to the ground there is no grab: with the ground at 0, the player must be at 160.0
    // or higher. Where no ground is known, the height test is skipped.
    if (mGroundY != kNoHeight && s64(position.y) - s64(mGroundY) < above) return 0;
    if (!FindLedge(position.y, true)) return 0;
    mStep = kHangFromFall;
    ChangeState(ST_LEDGE_HANG);
    return 1;
}

// Searches ahead, or behind the player when backwards is set. Each failed probe returns 0 before
// anything is written, so the player changes only on success.
s32 Player::FindLedge(fx32 y0, bool backwards) {
    const fx32 d = mGiantForm ? kProbeAheadGiant : kProbeAhead;
    const fx32 h = mGiantForm ? kProbeAboveGiant : kProbeAbove;
    const u16 facing = rotation[1];
    const u16 along = backwards ? u16(facing + 0x8000) : facing;
    // The ground probe starts 64.0 along the search direction and 200.0 up, so it comes down on
    // the ledge top instead of starting inside the wall.
    const Vec3 top = ahead(position, along, d, h);
    dBgCh_Gnd ground;
    dBgCh_Gnd::SetPos(&ground, &top, this);
    if (!dBgCh_Gnd::Check(&ground)) return 0;
    const fx32 f = ground.height;
    // 64-bit, so adding the reach to an extreme height can't overflow.
    const s64 y = position.y;
    if (backwards) {
        if (f > y + kLedgeAbove) return 0;
    } else {
        // Ahead, the top must lie 100.0 to 200.0 above the player: 150.0 passes, 80.0 doesn't. The
        // backward search has only the upper bound of 100.0.
        if (f > y + h || f < y + (mGiantForm ? kLedgeAboveGiant : kLedgeAbove)) return 0;
    }
    if (ground.info.normal.y <= kFlatTop) return 0;
    dBgCh_Lin line;
    const Vec3 from{position.x, y0, position.z};
    const Vec3 to{top.x, f, top.z};
    // The line runs from the player to the ledge top and must cross the wall face; its hit gives
    // the place and direction of the hang.
    if (!line_hits(line, from, to, this)) return 0;
    const Vec3 wall_normal = line.info.normal;
    const Vec3 wall = line.hitPoint;
    if (wall_normal.y > kWallSteepest) return 0;
    const u16 a = u16(cstd::atan2(wall_normal.x, wall_normal.z));
    const s32 off = AngleDiffAbs(a, facing);
    // Searching ahead, the wall has to face the player, so its normal is over a quarter turn from
    // the facing. Searching behind, the player has just left the edge, and the normal points
    // roughly the way the player faces.
    if (backwards ? off >= 16385 : off <= 0x3FFF) return 0;
    dBgCh_Lin raised;
    const Vec3 from_up{from.x, from.y + kLineRaise, from.z}, to_up{to.x, to.y + kLineRaise, to.z};
    // The same line raised by 100.0 has to be clear, or the wall carries on above the ledge and
    // leaves no room to climb.
    if (line_hits(raised, from_up, to_up, this)) return 0;
    dBgCh_Lin head;
    const Vec3 up{position.x, f + kHeadRoom, position.z};
    // Nothing may block the straight way up to 10.0 above the ledge.
    if (line_hits(head, position, up, this)) return 0;
    // The normal has length 1.0, so this sets the player 1.0 behind the wall face. The facing is
    // then turned into the wall.
    position.x = wall.x - wall_normal.x;
    position.z = wall.z - wall_normal.z;
    rotation[1] = u16(a - 0x8000);
    position.y = f;
    return 1;
}

s32 Player::StartBurnBounce() {
    if (IsInState(ST_SHELL_RIDE) || IsInState(ST_CRATE_BOUNCE) || mExtraBodyForm || mTarget ||
        mIsNoControl)
        return 0;
    ChangeState(ST_BURN_BOUNCE);
    return 1;
}

// True also covers a punch that can't land now: the frame is outside the window, or the actor is
// more than a quarter turn off the facing.
bool Player::NotPunching(dActor_c* actor) {
    if (!IsInState(ST_PUNCH)) return true;
    const u8* windows = data_binding<const u8>("player.attack_frames");
    if (!windows) return true;
    const s32 k = mComboStep & 3;
    const s32 f = BodyFrame();
    // Each combo step has a first and last frame, both included; step 2 reads entries 4 and 5.
    if (f < windows[2 * k] || f > windows[2 * k + 1]) return true;
    const u16 to = u16(Vec3_HorzAngle(&position, &actor->position));
    return AngleDiffAbs(to, rotation[1]) > 0x3FFF;
}

s32 Player::EnterGrabbed(dActor_c* holder) {
    // A holder that is itself a player may grab even when CanBeHurt says no, but nobody can take a
    // player who already has a grabber.
    if (mGrabber || (!as_player(holder) && !CanBeHurt())) return 0;
    LinkGrabber(holder);
    ChangeState(ST_GRABBED);
    return 1;
}

s32 Player::FollowHolder() {
    // The pointer is checked against the stored id, and 0 tells the caller there is no holder left
    // to follow.
    dActor_c* holder = LiveLink(mGrabber.get(), mGrabberId);
    if (!holder) return 0;
    const Matrix4x3* hand = actor_carried_matrix(this);
    if (!hand) return 0;
    Matrix4x3 m = *hand;
    if (Player* h = as_player(holder)) {
        if (h->mHeldObj && (actorFlags & kHeldFlag)) {
            const bool tongue = h->mAnimRow >= kHolderTongueFirst && h->mAnimRow <= kHolderTongueLast;
            const fx32 e = tongue ? 0xD000 : 0, dd = tongue ? 61440 : 0xD000;
            const u16 b = tongue ? 61440 : 0x7000, c = tongue ? 61440 : 0;
            // Eased by 0.25 a call, so the body glides when the hold changes: from 0 to 13.0 takes
            // 52 calls.
            ApproachLinear(&mHoldOffset.x, e, 1024);
            ApproachLinear(&mHoldOffset.y, dd, 1024);
            ApproachLinear(&mHoldOffset.z, -0x4000, 1024);
            // The sideways offset doubles as the source of this angle: 0xD000 gives 0xE000, and 0
            // gives 0x1000.
            ApproachAngle(&mHoldAngles[0], u16(e + 4096), 16, 4096, 256);
            ApproachAngle(&mHoldAngles[1], b, 16, 4096, 256);
            ApproachAngle(&mHoldAngles[2], c, 16, 4096, 256);
            Mtx43::Translate(&m, mHoldOffset.x, mHoldOffset.y, mHoldOffset.z);
            Mtx43::RotateY(&m, mHoldAngles[0]);
            Mtx43::RotateX(&m, mHoldAngles[1]);
            Mtx43::RotateZ(&m, mHoldAngles[2]);
        }
    } else if (holder->profileId == kProfileHandHolder) {
        Mtx43::Translate(&m, 0x5800, -0x6800, -8192);
        Mtx43::RotateY(&m, 15473);
        Mtx43::RotateX(&m, 910);
        Mtx43::RotateZ(&m, 45512);
    } else {
        Mtx43::Translate(&m, 0x5800, 20480, 0xB000);
        Mtx43::RotateY(&m, 64000);
        Mtx43::RotateX(&m, 0xDA00);
        Mtx43::RotateZ(&m, 0);
    }
    // The matrix works at an eighth of world scale, so 1.0 in it becomes 8.0 in the position.
    position = {m.m[3][0] << 3, m.m[3][1] << 3, m.m[3][2] << 3};
    if (ModelAnim* b = body(this)) b->transform = m;
    // The head is a separate model and needs the same matrix, or it would stay behind when the
    // body moves.
    if (Model* head = mHeadModels[CharacterColumn(CurrentCharacter())]) head->transform = m;
    motionAngle[1] = holder->rotation[1];
    return 1;
}
