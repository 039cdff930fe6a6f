// The shared pieces of the Player's ground, idle, walk, climbing and tongue
// code, and the capless test.
#include "src/player/player_moves.h"

#include "src/game_services.h"
#include "src/player/player_services.h"
#include "src/camera/camera.h"
#include "src/collision/hit_cylinder.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"

namespace player_moves {

namespace {
// Gives the player's movement code short ways to read the pad, body animation, save, level and
// camera, and to start sounds and attacks. The animation questions all go through one lookup of
// the current body model and answer false or 0 when there is none. The capless test at the end
// stands apart and combines level, mode, save and player state.
constexpr u8 kOpeningSeen = 0x80;
}  // namespace

const ControllerRecord& pad() {
    // Static because a reference to it is returned.
    static const ControllerRecord at_rest{};
    const ControllerRecord* r = player_controller_record();
    return r ? *r : at_rest;
}

ModelAnim* body(Player* p) {
    return p->mBodyModels[p->BodyModelIndex(p->CurrentCharacter(), false)].get();
}
const Animation* body_anim(const Player* p) {
    const ModelAnim* m = p->mBodyModels[p->BodyModelIndex(p->CurrentCharacter(), false)].get();
    return m ? &m->anim : nullptr;
}
bool anim_ended(const Player* p) {
    const Animation* a = body_anim(p);
    return a && a->IsAtEnd();
}
bool anim_loops(const Player* p) {
    const Animation* a = body_anim(p);
    // Looping means that the top two bits are clear. False can also mean that there is no
    // animation.
    return a && (a->count_mode & 0xC0000000u) == 0;
}
bool anim_passes(const Player* p, s32 frame) {
    const Animation* a = body_anim(p);
    return a && a->WillPassFrame(frame);
}

bool opening_seen() {
    const u8* flags2 = save_record_view().flags2;
    return flags2 && (*flags2 & kOpeningSeen);
}
bool extended_idle() {
    const int mode = game_mode();
    // Versus never consults the save, and a minigame is refused before it is read.
    return mode == kVersus || (mode != kMinigame && opening_seen());
}

s8 level() { return game_current_level(); }
bool level_is(std::initializer_list<int> levels) {
    const s8 l = level();
    for (int n : levels)
        if (l == n) return true;
    return false;
}

u32* camera_flags() {
    Camera* c = as_game_camera(game_current_camera());
    return c ? &c->mFlags : nullptr;
}

void set_attack_cylinder(Player* p, const Vec3& offset, fx32 radius, fx32 height, u32 attack) {
    constexpr u32 kPlayerAttack = 2, kGiantAttack = 16;
    // For the giant form, an attack of 0x20 becomes 0x32.
    const u32 flags = attack | kPlayerAttack | (p->mGiantForm ? kGiantAttack : 0);
    dCcAcPos_c::InitWithOwner(&p->mAttackCyl, p, &offset, radius, height, flags, 0);
}

void sound(Player* p, u32 id) { Sound::PlayBank0(id, &p->cameraPosition.x); }
void voice(Player* p, u32 id) { Sound::PlayCharVoice(p->mCharacter, id, &p->cameraPosition.x); }

}  // namespace player_moves

s32 Player::BodyFrame() const {
    // Drops the 12 fraction bits: 0x2800, frame 2.5, gives 2.
    const Animation* a = player_moves::body_anim(this);
    return a ? a->frame >> 12 : 0;
}

// The capless test: whether the player shows its capless body (the cap
// variant the drawing uses).
namespace {

constexpr s8 kCaplessFreeLevel = 31;
constexpr int kGameModeVersus = 1, kGameModeMinigame = 2;

}  // namespace

// The order decides: level 31 shows the cap even when it is lost, and the save's character bit
// outranks the Dinnet exception below. Versus, minigames and scripted flight skip that bit and
// depend on mCapLost alone, which never counts for Dinnet.
u8 Player_LevelModeGate(Player* p) {
    if (game_current_level() == kCaplessFreeLevel) return 0;
    const int mode = game_mode();
    if (mode != kGameModeVersus && mode != kGameModeMinigame && !p->IsInState(ST_SCRIPTED_FLIGHT) &&
        SaveData::IsCharacterBitSet())
        return 1;
    return p->CurrentCharacter() != kDinnet && p->mCapLost;
}
