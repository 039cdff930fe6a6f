// The star door: set-up, the frame, the five states and the slide.
#include "src/actors/castle/star_door.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/common_actor_entries.h"
#include "src/actors/castle/castle_keys.h"
#include "src/actors/castle/castle_services.h"
#include "src/camera/camera_services.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

using StarDoorStates = daStarGate_c_row::states;

constexpr fx32 kReachX = 0x82000, kReachY = 0x32000, kReachZ = 0x78000, kTalkAbove = 0xB4000;
constexpr s32 kOpenSwing = -0x8A000, kSwingStep = 0x8000;
constexpr u16 kHalfTurn = 0x8000;
constexpr u8 kActionDoor = 7, kActionStar = 14, kCloseFrames = 28, kCameraStepAt = 8;
constexpr u32 kMessageSound = 184, kDuckFrames = 135, kSlideSound = 78, kCloseSound = 79;

// The low byte is read as signed, so 0xFF is area -1. The upper byte is ignored.
s8 pitch_area(const daStarGate_c* d) { return s8(d->rotation[0] & 0xFF); }
s8 roll_area(const daStarGate_c* d) { return s8(d->rotation[2] & 0xFF); }

// Bit 0x8000 << opened bit of save word 1 (0 when it names no bit).
u32 opened_bit(s8 n) { return n >= 0 && n <= 16 ? 0x8000u << n : 0; }
// Kind 0 has opened bit 5 and tests 0x100000. Without the save word the door counts as locked.
bool opened(const daStarGate_c* d) {
    const u32* w = save_flag_word(1);
    return w && (*w & opened_bit(d->Row().openedBit));
}

bool main_character(const Player* p) { return p->mCharacter == 0; }

// The star doors' model, the game data's file reference (null: none; no star
// door is created).
SharedFilePtr* model_file() { return data_binding<SharedFilePtr>("castle.star_door.model"); }

void update_matrix(daStarGate_c* d) {
    Matrix4x3& m = d->model.transform;
    Mtx43::LoadRotationY(&m, d->rotation[1]);
    m.m[3][0] = d->position.x >> 3;
    m.m[3][1] = d->position.y >> 3;
    m.m[3][2] = d->position.z >> 3;
}

// Columns are stars, opened bit, message for the main character, message for the others. The row
// number is the kind in the parameter word, so reordering rows changes existing doors. An opened
// bit must lie in 0-16, and the row of 80 stars is what IsLastDoor recognises.
constexpr StarDoorKindRow kKinds[] = {{12, 5, 28, 37}, {30, 6, 29, 38}, {50, 7, 30, 39}, {80, 8, 31, 36}};

}  // namespace

StarDoorKindTable star_door_kind_table() { return {kKinds, sizeof kKinds / sizeof kKinds[0]}; }

StarDoorStateId daStarGate_c::StateId() const { return StarDoorStateId(StarDoorStates::StateOf(this)); }

// Relies on playerLocal, which Behavior refreshes before each state tick.
bool daStarGate_c::PlayerAtDoor(const Player* p) const {
    return p && door_reach(playerLocal, kReachX, kReachY, kReachZ, rotation[1], p->rotation[1]);
}

s32 daStarGate_c::InitResources() {
    const u32 kind = param >> 16;
    const StarDoorKindTable table = star_door_kind_table();
    // This is the only range check on the kind: Row() later indexes the table without one.
    if (kind >= table.count) {
        std::fprintf(stderr, "[star door] kind %u is past the star door table (%u rows); not created\n",
                     unsigned(kind), unsigned(table.count));
        return 0;
    }
    const StarDoorKindRow& row = table.rows[kind];
    if (!opened_bit(row.openedBit)) {
        std::fprintf(stderr, "[star door] kind %u: opened bit %d names no bit of save word 1; not created\n",
                     unsigned(kind), int(row.openedBit));
        return 0;
    }
    // Row() uses the whole parameter word as its index, so the kind must replace it: 0x20000
    // becomes 2.
    param = kind;
    SharedFilePtr* file = model_file();
    void* data = file ? SharedFilePtr::LoadBMD(file) : nullptr;
    if (!data) return 0;
    // Set before the model is attached, so that the file can still be released if attaching fails.
    modelHeld = 1;
    if (!model.Model::DoSetFile(data, 1, 1)) return 0;
    update_matrix(this);
    StarDoorStates::ChangeState(this, kStarDoorWait, door_local_player());
    return 1;
}

s32 daStarGate_c::CleanupResources() {
    if (modelHeld && model_file()) SharedFilePtr::Release(model_file());
    modelHeld = 0;
    return 1;
}

// The player's position in door space is worked out before the tick, because PlayerAtDoor and
// PlayerBehind read it there. Without a local player or a state the door simply stands still for
// the frame.
s32 daStarGate_c::Behavior() {
    Player* p = door_local_player();
    if (!p || !state.get()) return 1;
    playerLocal = door_space(position, rotation[1], p->position);
    StarDoorStates::TickState(this, p);
    return 1;
}

s32 daStarGate_c::Render() {
    // The door joins two areas and is drawn when either of them is showing.
    if (!IsAreaShowing(pitch_area(this)) && !IsAreaShowing(roll_area(this))) return 1;
    if (!modelHeld) return 1;
    for (int leaf = 0; leaf < 2; ++leaf) {
        // One model serves as both leaves: the second pass turns it by half a turn and mirrors the
        // offset. With a zero offset both sit at the door's position.
        const s32 sign = leaf == 0 ? 1 : -1;
        Matrix4x3& m = model.transform;
        Mtx43::LoadRotationY(&m, u16(rotation[1] + (leaf ? kHalfTurn : 0)));
        m.m[3][0] = (position.x + sign * leafOffset.x) >> 3;
        m.m[3][1] = (position.y + sign * leafOffset.y) >> 3;
        m.m[3][2] = (position.z + sign * leafOffset.z) >> 3;
        Model::Render(&model, nullptr);
    }
    return 1;
}

// Changes nothing and returns false if the player cannot start the door action. The calling state
// then stays, and its tick can try again on a later frame.
bool daStarGate_c::Open(Player* p) {
    if (!p->StartPickupState(kActionDoor, PlayerBehind() ? 1 : 0, false)) return false;
    // Turns the player to walk through. From the front this is the door's angle plus 0x8000; from
    // behind the two half turns cancel in 16 bits and leave the door's own angle.
    p->rotation[1] = p->motionAngle[1] = u16(rotation[1] + (PlayerBehind() ? kHalfTurn : 0) + kHalfTurn);
    StarDoorStates::ChangeState(this, kStarDoorOpenClose, p);
    HoldAllPlayerInputs();
    return true;
}

// The cases run from least to most demanding: already unlocked, the last door's special rules,
// unlocking with the star action, and finally the message. A refused action leaves the door
// waiting.
void daStarGate_c::TickWait(Player* p) {
    if (!PlayerAtDoor(p)) return;
    const StarDoorKindRow& row = Row();
    const bool enough = NumStars() >= u32(row.stars);
    if (opened(this)) {
        Open(p);
        return;
    }
    // The last door opens here without going through the unlocking state, so its opened bit is not
    // written and the conditions are tested again on each approach.
    if (IsLastDoor() && (PlayerBehind() || (enough && main_character(p)))) {
        Open(p);
        return;
    }
    if (main_character(p) && !IsLastDoor() && enough) {
        if (p->StartPickupState(kActionStar, 1, false)) StarDoorStates::ChangeState(this, kStarDoorUnlocking, p);
        return;
    }
    if (!Sound::IsMusicIdle()) return;
    const Vec3 point{position.x, position.y + kTalkAbove, position.z};
    const u32 message = u32(main_character(p) ? row.messageMain : row.messageOthers);
    if (!p->StartTalk(this, message, &point, 0, 2)) return;
    if (IsLastDoor()) Player_SetNoDamageFlag(p);
    StarDoorStates::ChangeState(this, kStarDoorTalking, p);
}

void daStarGate_c::EnterTalking(Player*) {
    Sound::PlayBank3(kMessageSound, &cameraPosition.x);
    Sound::SetDuckTimer(kDuckFrames);
}

void daStarGate_c::TickTalking(Player* p) {
    // Re-armed each frame so that the ducking lasts as long as the message does.
    Sound::SetDuckTimer(kDuckFrames);
    if (p->GetHoldKind() != -1) return;
    // The last door opens once its message ends, whatever the star count. If Open is refused, this
    // state tries again next frame.
    if (IsLastDoor()) {
        Open(p);
        return;
    }
    // Waits for the player to step away first. Returning to the wait state while they still stand
    // at the door would start the same message again.
    if (!PlayerAtDoor(p)) StarDoorStates::ChangeState(this, kStarDoorStayClosed, p);
}

void daStarGate_c::TickStayClosed(Player* p) {
    if (Sound::RestoreMusicAfterDuck()) StarDoorStates::ChangeState(this, kStarDoorWait, p);
}

void daStarGate_c::EnterUnlocking(Player* p) { Player_SetNoDamageFlag(p); }

void daStarGate_c::TickUnlocking(Player* p) {
    // Holds until the star action has ended and the player's held object is gone. The bit is saved
    // before Open, so a refused opening does not lose the unlock, and setting it again changes
    // nothing. Kind 1 sets 0x200000.
    if (p->IsSpecialStateKind(kActionStar) || p->mHeldObj.get()) return;
    if (u32* w = save_flag_word(1)) *w |= opened_bit(Row().openedBit);
    Open(p);
}

void daStarGate_c::EnterOpenClose(Player*) {
    SetRecordFlagByIndex(pitch_area(this));
    SetRecordFlagByIndex(roll_area(this));
    camera_release_blend();
    // Only the target and timer are reset; swing is already back at 0 from the previous closing.
    swingTarget = kOpenSwing;
    closeTimer = 0;
    Sound::PlayBank3(kSlideSound, &cameraPosition.x);
}

// One state covers opening, pausing and closing. A nonzero swingTarget means opening or pausing, 0
// means closing. At 0x8000 a frame the slide of 0x8A000 takes 18 steps, the last one shorter.
void daStarGate_c::TickOpenClose(Player* p) {
    const bool arrived = ApproachLinear(&swing, swingTarget, kSwingStep) != 0;
    if (arrived && swingTarget != 0) {
        if (closeTimer == 0) {
            // The first frame at full opening loads 28; the next 28 count down. The camera steps
            // when 8 remain, and at 0 the target flips to closed.
            closeTimer = kCloseFrames;
        } else {
            --closeTimer;
            if (closeTimer == kCameraStepAt) CameraStepAfterDoor(p->mPlayerNo);
            if (closeTimer == 0) {
                swingTarget = 0;
                Sound::PlayBank3(kCloseSound, &cameraPosition.x);
            }
        }
    } else if (arrived && Sound::RestoreMusicAfterDuck()) {
        StarDoorStates::ChangeState(this, kStarDoorWait, p);
        // Chosen only once the door has shut and the music is restored, from the side the player
        // stands on then, so someone who turned back keeps the area they came from.
        const s8 far = PlayerBehind() ? pitch_area(this) : roll_area(this);
        p->area = far;
        SetCurrentArea(far);
    }
    // The star doors share this vector, so x is written just before it is rotated and the result
    // goes into this door's own leafOffset. Without the vector the leaves do not move.
    if (Vec3* shared = data_binding<Vec3>("castle.star_door.leaf_vector")) {
        shared->x = swing;
        const Vec3 origin{0, 0, 0};
        Vec3::RotateYAdd(&leafOffset, &origin, rotation[1], shared);
    }
}

