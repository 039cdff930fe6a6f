// The door: set-up and clean-up, the frame, the nine states, the shared
// opening step and the camera's step after a door.
#include "src/actors/castle/door.h"

#include "hosting/seats/common_actor_entries.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/entries/entries_services.h"
#include "hosting/image_band.h"
#include "hosting/message/message_services.h"
#include "src/actors/castle/castle_keys.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/common/spawn_helpers.h"
#include "src/actors/courses/key.h"
#include "src/camera/camera.h"
#include "src/camera/camera_services.h"
#include "src/files/shared_file.h"
#include "src/framework/actor_services.h"
#include "src/framework/heap.h"
#include "src/framework/process_create.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "src/player/player_services.h"
#include "hosting/romdata/game_data.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {


// The doors' shared files: the opening animation, and the star sign's and
// the common lock's models of the game's data (null: none; no lock is drawn).
struct DoorFiles {
    // The same call supplies this reference at set-up and again at clean-up, so nothing about the
    // animation file is stored in the door except animHeld.
    SharedFilePtr* animation;
    SharedFilePtr* starSign;
    SharedFilePtr* commonLock;
};
DoorFiles door_files() {
    return {UnitModule<Door_row>::use(0), data_binding<SharedFilePtr>("castle.door.star_sign_model"),
            data_binding<SharedFilePtr>("castle.door.common_lock_model")};
}

using DoorStates = Door_row::states;

// Lengths are 20.12 fixed point with 4096 to one unit, and angles are 16-bit with 0x10000 to a
// full circle.
constexpr fx32 kOne = 4096;
// In whole units the side shift and the x reach are 75, the y reach is 50 and the z reach is 110.
constexpr fx32 kSideShift = 0x4B000, kReachX = 0x4B000, kReachY = 0x32000, kReachZ = 0x6E000;
constexpr fx32 kArrivalZ = 0x1F4000, kInteractAbove = 0xB4000, kOpenAhead = 0x64000;
constexpr u16 kFacing = 0x2000, kHalfTurn = 0x8000;
constexpr u32 kPlayOnce = 0x40000000;
constexpr u32 kCamDoorBits = 0xC00, kCamAfterDoorClear = 0x508, kCamAfterDoorSet = 0x4;
constexpr u32 kCameraModeAfterDoor = 10;
// The voices of a key door's opening: the current character's at the door,
// the player's own at the player for the last door.
constexpr u32 kDoorVoice = 33, kEndDoorVoice = 39;
constexpr u16 kKeyActorId = 282;
constexpr u8 kActionDoor = 7, kActionKey = 11, kActionStar = 14, kActionCharacter16 = 16, kActionCharacter17 = 17;
constexpr u32 kMessageNoKey = 23, kMessageNoStarKey = 35, kMessageStarKeys = 40;
// Bits 1 to 5 and 7 of save word 1, which are key bits 0 to 4 and 6 counted up from 0x2. Key bit 5
// (0x40) is left out, so holding that key alone does not count as having one.
constexpr u32 kAnyKeyBits = 0xBE;
constexpr u32 kMessageSound = 184, kDuckFrames = 135;
constexpr s32 kKindBossFirst = 9, kKindBossLast = 13, kKindLastBossMessage = 11, kKindNoReturn = 12;
constexpr s32 kKindEnd = 13, kKindBig = 16;
constexpr u8 kMusicSteps = 64, kFinishSteps = 120;

// The product is formed in 64 bits because two 20.12 values can overflow 32, and adding 0x800
// rounds the result to the nearest 1/4096.
s32 fx_mul(s32 a, s32 b) { return s32((s64(a) * b + 0x800) >> 12); }

u32* word(int n) { return save_flag_word(n); }
bool word_has(int n, u32 bit) {
    const u32* w = word(n);
    return w && (*w & bit);
}
void word_set(int n, u32 bit) {
    if (u32* w = word(n)) *w |= bit;
}

const DoorKindRow& row_of(const Door* d) { return d->Row(); }

// Gives null when as_game_camera yields no camera; cam_set and cam_clear then do nothing.
u32* cam_flags() {
    Camera* c = as_game_camera(game_current_camera());
    return c ? &c->mFlags : nullptr;
}
void cam_set(u32 bits) {
    if (u32* f = cam_flags()) *f |= bits;
}
void cam_clear(u32 bits) {
    if (u32* f = cam_flags()) *f &= ~bits;
}

void sound3(Door* d, u32 id) { Sound::PlayBank3(id, &d->cameraPosition.x); }

s8 pitch_area(const Door* d) { return s8(d->rotation[0] & 0xFF); }
s8 roll_area(const Door* d) { return s8(d->rotation[2] & 0xFF); }

void update_matrix(Door* d) {
    Matrix4x3& m = d->model.transform;
    Mtx43::LoadRotationY(&m, d->rotation[1]);
    // The model matrix takes positions at an eighth of the world scale, hence the shift by 3.
    m.m[3][0] = d->position.x >> 3;
    m.m[3][1] = d->position.y >> 3;
    m.m[3][2] = d->position.z >> 3;
}

// The bit a signed bit number names above `base` (0 when it names none).
u32 bit_above(u32 base, s8 n) {
    // The shift is tested before use because shifting a 32-bit word by 32 or more is undefined.
    // Base 0x100 with n = 3 gives bit 11 (0x800); base 0x8000 with n = 17 would need bit 32 and
    // gives 0.
    if (n < 0) return 0;
    const int shift = __builtin_ctz(base) + n;
    return shift <= 31 ? 1u << shift : 0;
}
// Key doors and star doors record their opening in separate ranges of save word 1: opened bit 3 is
// 0x800 for a key door and 0x40000 for a star door.
u32 unlocked_bit(const Door* d) { return bit_above(0x100, row_of(d).openedBit); }
u32 opened_bit(const Door* d) { return bit_above(0x8000, row_of(d).openedBit); }
u32 key_bit(const Door* d) { return bit_above(0x2, row_of(d).keyBit); }

// The row's bits must name bits of their words; one line and 0 otherwise.
bool row_bits_sound(const DoorKindRow& row, u32 kind) {
    // A key door needs a valid opened bit only if it also names a key bit; without one it has no
    // lock and nothing to record. A star door needs an opened bit even at a requirement of zero,
    // since TickClosed tests it.
    const bool key_door = row.requirement < 0;
    const bool key_ok = row.keyBit < 0 || bit_above(0x2, row.keyBit) != 0;
    bool opened_ok = true;
    if (key_door && row.keyBit >= 0) opened_ok = row.openedBit >= 0 && bit_above(0x100, row.openedBit) != 0;
    if (!key_door) opened_ok = row.openedBit >= 0 && bit_above(0x8000, row.openedBit) != 0;
    if (key_ok && opened_ok) return true;
    std::fprintf(stderr, "[door] kind %u: key bit %d or opened bit %d names no bit of its save word; not created\n",
                 unsigned(kind), int(row.keyBit), int(row.openedBit));
    return false;
}

bool music_idle() { return Sound::IsMusicIdle(); }

void face_through(Door* d, Player* p) {
    // Uses the same side rule as door_reach: the door's own yaw from the front, turned by half a
    // circle from behind.
    const u16 yaw = u16(d->rotation[1] + (d->PlayerBehind() ? kHalfTurn : 0));
    p->rotation[1] = p->motionAngle[1] = yaw;
}

// The door-space point on the player's side at `z` (x sideways).
Vec3 point_on_side(const Door* d, fx32 x, fx32 z) {
    // Only z is mirrored for a player behind the door; x keeps the door's own direction on both
    // sides. The result lies at the door's height.
    const Vec3 local{x, 0, d->PlayerBehind() ? -z : z};
    Vec3 out{};
    Vec3::RotateYAdd(&out, &d->position, d->rotation[1], &local);
    return out;
}

bool start_talk(Door* d, Player* p, u32 message) {
    return p->StartTalk(d, message, &d->interactPoint, 0, 2) != 0;
}

}  // namespace

// ---- Shared with the star door ----

Vec3 door_space(const Vec3& origin, u16 yaw, const Vec3& point) {
    // Worked case: with yaw 0x4000 the sine of the negated angle is -1 and the cosine 0, so a
    // point 10 units along world x from the origin comes out at x = 0, z = 10.
    const Vec3 d{point.x - origin.x, point.y - origin.y, point.z - origin.z};
    const u16 a = u16(-s32(yaw));
    const fx32 s = sin_of(a), c = cos_of(a);
    return {fx_mul(d.x, c) + fx_mul(d.z, s), d.y, fx_mul(d.z, c) - fx_mul(d.x, s)};
}

// The three reaches include their limits, but the facing test is strict: a yaw exactly 0x2000 away
// from the wanted one fails. A point with z = 0 counts as behind, matching PlayerBehind.
bool door_reach(const Vec3& local, fx32 x, fx32 y, fx32 z, u16 door_yaw, u16 player_yaw) {
    auto within = [](fx32 v, fx32 r) { return v <= r && v >= -r; };
    if (!within(local.x, x) || !within(local.y, y) || !within(local.z, z)) return false;
    const u16 facing = u16(door_yaw + (local.z <= 0 ? kHalfTurn : 0));
    return AngleDiffAbs(player_yaw, facing) < kFacing;
}

Player* door_local_player() { return static_cast<Player*>(game_player_actor(GetLocalPlayerIndex())); }

void CameraStepAfterDoor(int player) {
    if (player != GetLocalPlayerIndex() || game_level_words().pending_level >= 0) return;
    Camera* c = as_game_camera(game_current_camera());
    if (!c) return;
    // The old bits are cleared before the mode is set and the new bit is set after it, so the
    // ground mode is chosen from the finished state. Modes 26 and 28 skip the default target.
    c->mFlags &= ~kCamAfterDoorClear;
    c->SetModeParams(kCameraModeAfterDoor);
    c->mFlags |= kCamAfterDoorSet;
    const u32 chosen = camera_choose_ground_mode(c, static_cast<Player*>(game_player_actor(player)));
    if (chosen != 26 && chosen != 28) camera_default_target(c);
}

void HoldAllPlayerInputs() {
    const int players = game_player_count();
    for (int n = 0; n < players; ++n)
        if (u8* record = PlayerTable_GameRecord(n)) record[kPlayerGameRecordResetByte] = 5;
}

// ---- The door ----

const ActorState* door_state_row(DoorStateId id) {
    const auto& table = DoorStates::table;
    return id < table.bound ? &table.rows[id] : nullptr;
}

DoorKindTable door_kind_table() {
    const DataTable<const DoorKindRow> t = data_table<const DoorKindRow>("castle.door_kinds");
    return {t.rows, t.count};
}

// The index is not checked here. It relies on param already holding the bare kind, which
// InitResources stores after comparing it with the table's row count.
const DoorKindRow& Door::Row() const { return door_kind_table().rows[param]; }

DoorStateId Door::StateId() const { return DoorStateId(DoorStates::StateOf(this)); }

void Door::UpdatePlayerLocal(const Player* p) {
    // Without a player the last known position stays in place.
    if (p) playerLocal = door_space(position, rotation[1], p->position);
}

bool Door::PlayerAtDoor(const Player* p) const {
    return p && door_reach(playerLocal, kReachX, kReachY, kReachZ, rotation[1], p->rotation[1]);
}

s32 Door::InitResources() {
    const u32 kind = param >> 16;
    const DoorKindTable table = door_kind_table();
    if (!table.rows) {
        static bool said = false;
        if (!said) std::fputs("[door] this build's tables carry no door kind table: no door is created\n", stderr);
        said = true;
        return 0;
    }
    if (kind >= table.count) {
        std::fprintf(stderr, "[door] kind %u is past the door kind table (%u rows); not created\n", unsigned(kind),
                     unsigned(table.count));
        return 0;
    }
    const DoorKindRow& row = table.rows[kind];
    if (!row_bits_sound(row, kind)) return 0;
    // From here param is the bare kind that Row() and the kind comparisons read; the upper half
    // has been moved down, so the raw word is gone.
    param = kind;
    const Vec3 side{kSideShift, 0, 0};
    // The door moves 75 units along its own x axis. This must come before the matrix, the interact
    // point and the player's door-space position, which are all taken from the shifted place.
    Vec3::RotateYAdd(&position, &position, rotation[1], &side);

    SharedFilePtr* model = row.model.get();
    void* model_data = model ? SharedFilePtr::LoadBMD(model) : nullptr;
    if (!model_data || !this->model.Model::DoSetFile(model_data, 1, -1)) return 0;
    modelHeld = 1;

    const DoorFiles files = door_files();
    // In versus mode no lock file is loaded and no key variant is assigned here.
    if (game_level_words().versus_mode == 0) {
        SharedFilePtr* lock = nullptr;
        if (row.requirement > 0) {
            lock = files.starSign;
        } else if (row.keyBit >= 0 && s32(kind) >= kKindBossFirst && s32(kind) <= kKindBossLast) {
            // Kinds 9 to 13 become variants 1 to 5, and the key models are loaded under variant +
            // 1. Kind 9 therefore loads number 2, the same number CleanupResources reaches with
            // param - 7.
            const u32 variant = kind - 8;
            LoadKeyVariantModels(variant + 1);
            if (KeyVariantModelTables* t = key_variant_model_tables()) lock = t->first[(variant + 1) & 7].get();
            // Kind 12 takes its variant's lock file but keeps variant 0, so it opens through the
            // plain opening state and skips the character sequence.
            keyVariant = s32(kind) == kKindNoReturn ? 0 : u8(variant);
        } else if (row.keyBit >= 0) {
            lock = files.commonLock;
        }
        // A lock file that fails to load does not stop the door from being created. The reference
        // is kept so that clean-up can release it; Render draws the kind's extra model instead.
        if (lock && SharedFilePtr::LoadBMD(lock)) {
            lockFile = lock;
            lockHeld = 1;
        }
    }
    // The animation is optional too. With animHeld at 0 the opening ticks do not wait for its end,
    // so the player is not left stuck in the doorway.
    if (void* anim = SharedFilePtr::LoadBCA(files.animation)) {
        this->model.ModelAnim::SetAnim(anim, kPlayOnce, kOne, 0);
        animHeld = 1;
    }
    // Must run before the extra model is built, because that model copies this transform once. The
    // matrix is not updated again after set-up.
    update_matrix(this);
    if (SharedFilePtr* extra = row.extraModel.get()) {
        void* data = SharedFilePtr::LoadBMD(extra);
        if (data) {
            // Marked as held as soon as the file is loaded, so it is released at clean-up even if
            // the model object below cannot be allocated or set.
            extraHeld = 1;
            if (void* block = Memory::operator_new(sizeof(Model))) {
                auto* m = static_cast<Model*>(block);
                m->Model::Construct();
                if (m->Model::DoSetFile(data, 1, -1)) {
                    m->transform = this->model.transform;
                    lockModel = m;
                } else {
                    m->Model::Destroy();
                    Memory::operator_delete(m);
                }
            }
        }
    }
    interactPoint = {position.x, position.y + kInteractAbove, position.z};
    Player* p = door_local_player();
    UpdatePlayerLocal(p);
    const Vec3& l = playerLocal;
    // A player already within 75 units sideways, 50 in height and 500 in depth when the door is
    // created is taken to have just come through it.
    const bool came_through = p && l.x <= kReachX && l.x >= -kReachX && l.y <= kReachY && l.y >= -kReachY &&
                              l.z <= kArrivalZ && l.z >= -kArrivalZ;
    // The arrival state needs a player, so a null one can only reach the closed state, which has
    // no enter routine.
    DoorStates::ChangeState(this, came_through ? kDoorArrival : kDoorClosed, p);
    return 1;
}

s32 Door::CleanupResources() {
    // A door refused before it stored its kind holds nothing of a row.
    const DoorKindTable table = door_kind_table();
    const DoorKindRow* row = table.rows && param < table.count ? &table.rows[param] : nullptr;
    if (modelHeld && row && row->model.get()) SharedFilePtr::Release(row->model.get());
    if (animHeld) SharedFilePtr::Release(door_files().animation);
    // The extra model is destroyed before its file is released below, since it was set from that
    // file's data.
    if (Model* m = lockModel.get()) {
        m->Model::Destroy();
        Memory::operator_delete(m);
        lockModel = nullptr;
    }
    if (extraHeld && row && row->extraModel.get()) SharedFilePtr::Release(row->extraModel.get());
    if (lockHeld && lockFile.get()) SharedFilePtr::Release(lockFile.get());
    if (row && s32(param) >= kKindBossFirst && s32(param) <= kKindBossLast) ReleaseBossFiles(param - 7);
    modelHeld = animHeld = extraHeld = lockHeld = 0;
    return 1;
}

s32 Door::Behavior() {
    // Without a local player the door stands still in its present state, because the ticks use the
    // player without a null check.
    Player* p = door_local_player();
    if (!p || !state.get()) return 1;
    // Refreshed before the tick because PlayerAtDoor, PlayerBehind and point_on_side all read
    // playerLocal.
    UpdatePlayerLocal(p);
    DoorStates::TickState(this, p);
    return 1;
}

s32 Door::Render() {
    // The door belongs to two areas and is drawn when either one is showing.
    if (!IsAreaShowing(pitch_area(this)) && !IsAreaShowing(roll_area(this))) return 1;
    if (modelHeld) model.ModelAnim::Render(nullptr);
    if (Model* m = lockModel.get()) Model::Render(m, nullptr);
    return 1;
}

// When the player refuses the action nothing has changed, so callers simply stay in their state
// and try again on the next frame.
bool Door::Open(Player* p, DoorStateId next) {
    if (!p->StartPickupState(kActionDoor, PlayerBehind() ? 1 : 0, false)) return false;
    face_through(this, p);
    // Puts the player in line with the door, 100 units out on the side he came from. playerLocal
    // still holds this frame's earlier position, so the side does not flip midway.
    p->position = point_on_side(this, 0, kOpenAhead);
    DoorStates::ChangeState(this, next, p);
    HoldAllPlayerInputs();
    return true;
}

void Door::TickClosed(Player* p) {
    if (!PlayerAtDoor(p)) return;
    // Two gates stand before the opening: a key door whose unlocked bit is clear and a star door
    // whose opened bit is clear. Both return early, and a door past its gate, or with none, falls
    // through to Open.
    const DoorKindRow& row = row_of(this);
    const s32 kind = s32(param);
    if (row.requirement < 0 && row.keyBit >= 0) {
        if (!word_has(1, unlocked_bit(this))) {
            if (word_has(1, key_bit(this))) {
                if (p->StartPickupState(kActionKey, -1, false)) DoorStates::ChangeState(this, kDoorKeyUnlock, p);
            } else if (music_idle()) {
                u32 message = kMessageNoKey;
                // Key bit 6 selects its text by the count of star keys. Other doors use their
                // row's message for kinds 9 to 11 or once a bit of kAnyKeyBits is set, and message
                // 23 otherwise.
                if (row.keyBit == 6)
                    message = CountStarKeys() > 0 ? kMessageStarKeys : kMessageNoStarKey;
                else if ((kind >= kKindBossFirst && kind <= kKindLastBossMessage) || word_has(1, kAnyKeyBits))
                    message = u32(row.message);
                if (start_talk(this, p, message)) {
                    DoorStates::ChangeState(this, kDoorMessage, p);
                    // Recorded only once the talk has really started, so a refused talk leaves the
                    // bit clear.
                    if (row.keyBit == 5) word_set(2, 0x10000);
                }
            }
            return;
        }
    } else if (row.requirement >= 0 && !word_has(1, opened_bit(this))) {
        // The cast is sound because this branch requires a requirement of 0 or more. With a
        // requirement of 0 the comparison is never true and the star action starts at once.
        if (NumStars() < u32(row.requirement)) {
            if (music_idle() && start_talk(this, p, u32(row.message))) DoorStates::ChangeState(this, kDoorMessage, p);
        } else if (p->StartPickupState(kActionStar, row.requirement, false)) {
            DoorStates::ChangeState(this, kDoorStarUnlock, p);
        }
        return;
    }
    // keyVariant stays set after the first passage, so a character door takes the character
    // opening each time it is used.
    Open(p, keyVariant == 0 ? kDoorOpening : kDoorCharacterOpening);
}

void Door::EnterMessage(Player*) {
    sound3(this, kMessageSound);
    Sound::SetDuckTimer(kDuckFrames);
}

void Door::TickMessage(Player* p) {
    // Rearmed every frame so the music stays ducked for as long as the message state lasts.
    Sound::SetDuckTimer(kDuckFrames);
    // The player must also leave the reach or turn away; otherwise the closed state would show the
    // same message again at once.
    if (p->GetHoldKind() == -1 && !PlayerAtDoor(p)) DoorStates::ChangeState(this, kDoorAfterMessage, p);
}

void Door::TickAfterMessage(Player* p) {
    // The door becomes usable again only when the music has been restored, which keeps a new
    // message from starting during the return.
    if (Sound::RestoreMusicAfterDuck()) DoorStates::ChangeState(this, kDoorClosed, p);
}

void Door::TickStarUnlock(Player* p) {
    // Waits for the star action to end and for the player's hands to be empty before the opening
    // is recorded.
    if (p->IsSpecialStateKind(kActionStar) || p->mHeldObj.get()) return;
    // If Open is refused, the state repeats next frame and sets the same bit again, which changes
    // nothing.
    word_set(1, opened_bit(this));
    Open(p, kDoorOpening);
}

void Door::EnterKeyUnlock(Player* p) {
    Player_SetNoDamageFlag(p);
    // The turn comes before the key is placed, because the key's offset of (-76, 0, 109) units is
    // rotated by the player's new yaw.
    face_through(this, p);
    p->position = point_on_side(this, kReachX, kReachZ);
    const Vec3 offset{-0x4C000, 0, 0x6D000};
    Vec3 at{};
    Vec3::RotateYAdd(&at, &p->position, p->rotation[1], &offset);
    fBase_c* key = Actor::Spawn(kKeyActorId, u32(u8(row_of(this).keyBit)), &at, p->rotation, area, 0xFFFF);
    if (key) Key::SetPose(static_cast<dActor_c*>(key), 2);
    // Remembers that this passage follows an unlocking. The opening and character ticks choose
    // sounds and music by it, and TickFinishing clears it.
    if (keyVariant != 0) characterDoor = 1;
}

void Door::TickKeyUnlock(Player* p) {
    if (p->IsSpecialStateKind(kActionKey)) return;
    word_set(1, unlocked_bit(this));
    // Returns to the closed state instead of opening here: TickClosed then finds the unlocked bit
    // set and picks the right opening for the variant.
    DoorStates::ChangeState(this, kDoorClosed, p);
}

void Door::EnterOpening(Player*) {
    frameMark = 0;
    model.anim.frame = frameMark;
    // Both joined areas are flagged, since the player passes from one into the other while the
    // door is open.
    SetRecordFlagByIndex(pitch_area(this));
    SetRecordFlagByIndex(roll_area(this));
    cam_set(kCamDoorBits);
    sound3(this, s32(param) == kKindBig ? 6 : 4);
    openingByte = 0;
}

void Door::EnterCharacterOpening(Player* p) {
    Player_SetNoDamageFlag(p);
    EnterOpening(p);
}

void Door::EnterArrival(Player*) {
    const s32 frames = model.anim.GetFrameCount();
    // Starts 24 frames before the end, so TickOpening plays just the closing part. With 60 frames
    // that is frame 36, stored as 0x24000; an animation shorter than 24 frames starts at 0.
    frameMark = (frames - 24) << 12;
    model.anim.frame = frameMark > 0 ? frameMark : 0;
    openingByte = 0;
}

void Door::TickOpening(Player* p) {
    Animation& a = model.anim;
    const s32 frames = a.GetFrameCount();
    // A character door's opening ends in its finish.
    const bool character = keyVariant != 0;
    if (keyVariant != 0) {
        // A character door drops its camera bits and speaks 28 frames before the end. Kind 13
        // stays silent when the door was unlocked during this passage.
        if (a.WillPassFrame(frames - 28)) {
            cam_clear(kCamDoorBits);
            if (s32(param) != kKindEnd)
                Sound::PlayCharVoice(p->CurrentCharacter(), kDoorVoice, &cameraPosition.x);
            else if (!characterDoor)
                Sound::PlayCharVoice(p->mCharacter, kEndDoorVoice, &p->cameraPosition.x);
        }
    } else if (a.WillPassFrame(frames - 24)) {
        CameraStepAfterDoor(p->mPlayerNo);
    }
    a.Advance();
    // Without an animation the opening completes on its first tick.
    if (!a.IsAtEnd() && animHeld) return;
    // The far side: the roll area from the front, the pitch area from behind.
    const s8 far = PlayerBehind() ? pitch_area(this) : roll_area(this);
    p->area = far;
    SetCurrentArea(far);
    cam_clear(kCamDoorBits);
    sound3(this, s32(param) == kKindBig ? 7 : 5);
    DoorStates::ChangeState(this, character ? kDoorFinishing : kDoorClosed, p);
}

void Door::TickCharacterKey(Player* p) {
    Animation& a = model.anim;
    // The first phase plays the animation to its end and then raises openingByte, which keeps it
    // from running twice. Later frames count musicStep down, and at 0 Open starts the ordinary
    // opening, so a character door plays its animation a second time.
    if (musicStep == 0 && !openingByte) {
        a.Advance();
        if (!a.IsAtEnd() && animHeld) return;
        openingByte = 1;
        if (s32(param) == kKindEnd) {
            musicStep = kMusicSteps;
            Sound::PlayBank2(characterDoor ? 161 : 162);
            Sound::SetMusicFadeTarget(0, 104038);
        } else {
            // The freed character: the one whose bit the finish sets.
            const u8 freed = u8(keyVariant - 1);
            // Kinds 9 to 11 free characters 0 to 2. A player who already is that character changes
            // to 3 instead.
            p->BeginCharacterChange(p->mCharacter == freed ? 3 : freed, 0);
            if (characterDoor) {
                p->mPoseFlag = 1;
                Sound::PlayOnSystemHandle(1, 126);
                musicStep = kMusicSteps;
                Sound::SetMusicFadeTarget(0, 104038);
            } else {
                Sound::PlayOnSystemHandle(1, 127);
            }
        }
        sound3(this, s32(param) == kKindBig ? 7 : 5);
        return;
    }
    if (musicStep > 0) --musicStep;
    // From 64 this falls on the 54th frame of the countdown, so the music begins to return 10
    // frames before the door opens.
    if (musicStep == 10 && s32(param) == kKindEnd && !characterDoor) Sound::SetMusicFadeTarget(127, 52019);
    // A refused Open leaves openingByte at 1 and musicStep at 0, so the attempt is repeated next
    // frame without replaying the first phase.
    if (musicStep == 0 && Open(p, kDoorOpening)) openingByte = 0;
}

void Door::TickFinishing(Player* p) {
    bool done = false;
    if (s32(param) == kKindEnd) {
        // For kind 13 musicStep serves as a result: 1 means the action started and finishes this
        // state at once, 2 means it was refused and is reset to 0 for another try.
        if (musicStep == 0) musicStep = p->StartPickupState(kActionCharacter17, -1, true) ? 1 : 2;
        done = musicStep == 1;
        if (musicStep == 2) musicStep = 0;
    } else if (musicStep == 0) {
        // The other character doors hold here for 120 frames after the action starts; a refused
        // action leaves musicStep at 0 and is tried again.
        if (p->StartPickupState(kActionCharacter16, -1, false)) {
            Sound::FadeMusicTo(43, 0, 127, 87654, 0);
            musicStep = kFinishSteps;
        }
    } else if (--musicStep == 0) {
        Sound::FadeMusicTo(43, 127, 0, 29218, 0);
        done = true;
    }
    if (!done) return;
    // Both fields go back to 0 because the next passage starts from them; a leftover musicStep
    // would make TickCharacterKey skip its animation phase.
    characterDoor = 0;
    musicStep = 0;
    // Kind 13 raises the music again, while the others record the freed character in save word 2:
    // variant 2 sets bit 1.
    if (s32(param) == kKindEnd)
        Sound::SetMusicFadeTarget(127, 52019);
    else if (keyVariant > 0)
        word_set(2, 1u << (keyVariant - 1));
    DoorStates::ChangeState(this, kDoorClosed, p);
}

