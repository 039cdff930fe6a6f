// The power-up forms' ends and the giant form's start, the player's two song
// slots (the forms' song and the song a state started, with the override song
// that plays), and the small effects of walking, running, landing and
// stomping that the action states call.
#include "src/particle/particle_manager.h"
#include "src/player/player_event_services.h"
#include "src/player/player_moves.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

constexpr fx32 U = kOne;
constexpr s32 kGiantSong = 49, kTextureSong = 51, kExtraBodySong = 52, kFlightSong = 51, kFlightVersusSong = 78;
constexpr u16 kFlightFrames = 1800;
constexpr u32 kFlightHint = 1;
constexpr u16 kGiantFrames = 600;
// The float form's frames, song and hint (the hint kinds 1-5 are the forms').
constexpr u16 kAltFormFrames = 600;
constexpr s32 kAltFormSong = 48;
constexpr u32 kAltFormHint = 2;
constexpr u8 kGiantPickupKind = 13;
constexpr u32 kGiantSound = 46;
constexpr u32 kCameraGiant = 0x80;
constexpr u8 kShrinkBack = 3;
constexpr u8 kModeByteBit7 = 0x80;
constexpr s32 kNoDustLevel = 46;
constexpr u32 kFootstepLoop = 226;
constexpr u32 kLandExtraBody = 161, kLandGiant = 210, kLandByFloor = 64;
constexpr fx32 kImpactUp = 20 * U;
constexpr fx32 kTrailBehind = 120 * U, kTrailUp = 48 * U;
constexpr fx32 kStompSide = 64 * U, kStompUp = 27 * U, kStompAhead = 64 * U;
constexpr u32 kStompSound = 208;

bool is_local(const Player* p) { return p->mPlayerNo == GetLocalPlayerIndex(); }

}  // namespace

// The framework's per-player song start and end: the player's own music over
// the level's, and back; the sound side ignores every player but the local one.
void player_music_start(Player* p, u32 song) { Sound::SetPlayerMusic(p->mPlayerNo, s32(song)); }
void player_music_stop(Player* p, u32) { Sound::RestorePlayerMusic(p->mPlayerNo); }

namespace {

// Only the local player's calls reach the music.
void song_start(Player* p, s32 song) {
    if (is_local(p)) player_music_start(p, u32(song));
}
void song_end(Player* p, s32 song) {
    if (is_local(p)) player_music_stop(p, u32(song));
}

// Slot `own` takes `song`; `other` is the other slot.
void start_slot(Player* p, u8* own, const u8* other, s32 song) {
    if (song == *other) {
        *own = u8(song);
        return;
    }
    if (p->mFormSong || p->mStateSong) song_end(p, p->mPlayingSong);
    *own = u8(song);
    p->mPlayingSong = u8(song);
    song_start(p, song);
}

void end_slot(Player* p, u8* own, const u8* other, s32 song) {
    if (*other) {
        if (song == p->mPlayingSong && song != *other) {
            song_end(p, song);
            song_start(p, *other);
            p->mPlayingSong = *other;
        }
    } else {
        song_end(p, song);
        p->mPlayingSong = 0;
    }
    *own = 0;
}

// The flight form has a song in versus play, and outside minigames when bit 7
// of the save's flag byte is set.
bool flight_has_song() {
    const int mode = game_mode();
    return mode == kVersus || ((game_mode_byte() & kModeByteBit7) && mode != kMinigame);
}

bool at_water_surface(const Player* p) { return p->mSunk && !p->mInWater; }

}  // namespace

// ---- Song slots ----

void Player::StartFormSong(Player* p, s32 song) { start_slot(p, &p->mFormSong, &p->mStateSong, song); }
void Player::EndFormSong(Player* p, s32 song) { end_slot(p, &p->mFormSong, &p->mStateSong, song); }
void Player::StartStateSong(Player* p, s32 song) { start_slot(p, &p->mStateSong, &p->mFormSong, song); }
void Player::EndStateSong(Player* p, s32 song) { end_slot(p, &p->mStateSong, &p->mFormSong, song); }

// ---- Forms ----

void Player::BecomeGiant(Player* p) {
    EndAllForms(p);
    StopScaleBounce(p);
    if (!p->mGiantForm) {
        StartPickupState(p, kGiantPickupKind, 0, false);
        interface_sound(kGiantSound);
    }
    p->mGiantForm = 1;
    p->mMegaTimer = kGiantFrames;
    if (u32* f = camera_flags()) *f |= kCameraGiant;
    StartFormSong(p, kGiantSong);
}

void Player::EndGiantForm(Player* p) {
    if (p->mGiantForm) {
        StartScaleBounce(p, kShrinkBack);
        if (u32* f = camera_flags()) *f &= ~kCameraGiant;
        EndFormSong(p, kGiantSong);
        p->mEffectHandle = p->mRippleFast = p->mRippleSlow = 0;
        p->mChainCount = 0;
    }
    p->mGiantForm = 0;
}

void Player::EndExtraBodyForm(Player* p) {
    if (p->mExtraBodyForm != 1) return;
    p->mExtraBodyForm = 0;
    ModelAnim* own = p->mBodyModels[CharacterColumn(CurrentCharacter(p))];
    if (ModelAnim* form = p->mBodyModels[4]; form && own) {
        own->anim = form->anim;
        own->bca = form->bca;
    }
    EndFormSong(p, kExtraBodySong);
}

void Player::EndTextureForm(Player* p) {
    if (!p->mTextureForm) return;
    RestartBodyMaterials(p, kGarro);
    p->mTextureForm = 0;
    EndFormSong(p, kTextureSong);
}

s32 Player::StartFlightForm(Player* p, bool hint) {
    const bool versus = game_mode() == kVersus;
    if (!versus && CurrentCharacter(p) != kPello) return 0;
    EndGiantForm(p);
    p->mFlightForm = 1;
    p->mCapTimer = kFlightFrames;
    StartFormSong(p, versus ? kFlightVersusSong : kFlightSong);
    if (hint) RequestHint(p, kFlightHint);
    return 1;
}

void Player::StartAltForm(Player* p) {
    EndAllForms(p);
    p->mAltForm = 1;
    p->mAltFormTimer = kAltFormFrames;
    StartFormSong(p, kAltFormSong);
    RequestHint(p, kAltFormHint);
    ChangeState(p, ST_FLOAT);
}

void Player::EndFlightForm(Player* p) {
    if (!p->mFlightForm) return;
    p->mFlightForm = 0;
    if (flight_has_song()) EndFormSong(p, kFlightSong);
}

void Player::EndAllForms(Player* p) {
    p->mCapTimer = 0;
    EndFlightForm(p);
    EndTextureForm(p);
    EndExtraBodyForm(p);
    EndMouthPower(p);
    EndGiantForm(p);
    EndShellRide(p);
    EndAltForm(p);
}

// ---- Step effects ----

void Player::GiantStompEffects(Player* p) {
    if (!p->mGiantForm || !(IsPlayingAnim(p, 158) || IsPlayingAnim(p, 164))) return;
    const bool f14 = anim_passes(p, 14), f28 = anim_passes(p, 28);
    if (!f14 && !f28) return;
    const fx32 side = f28 ? kStompSide : -kStompSide;
    const u16 facing = p->rotation[1];
    const Vec3 at{p->position.x + mul(cos_of(facing), side) + mul(sin_of(facing), kStompAhead),
                  p->position.y + kStompUp,
                  p->position.z - mul(sin_of(facing), side) + mul(cos_of(facing), kStompAhead)};
    dPa_c::Spawn(p->mSunk || p->mInWater ? 100 : 99, at.x, at.y, at.z);
    sound(p, kStompSound);
    if (at_water_surface(p) && p->mWaterY != kNoHeight)
        p->mEffectHandle = dPa_c::SpawnOrMove(p->mEffectHandle, 98, p->position.x, p->mWaterY, p->position.z, nullptr,
                                              nullptr);
    const s32 floor = p->mFloorSound;
    const u32 second = floor == 6 ? 229 : floor == 8 ? 228 : floor == 9 ? 230 : 0;
    if (second) dPa_c::Spawn(second, at.x, at.y, at.z);
}

void Player::RunEffects(Player* p) {
    if (p->mAirborne || p->horzSpeed == 0 || at_water_surface(p) || level() == kNoDustLevel) return;
    KeepDust(p);
    p->mFootstepHandle = Sound::PlayLoopingWithParam(p->mFootstepHandle, 0, kFootstepLoop + u32(p->mFloorSound),
                                                     0xFFFF, u32(p->horzSpeed), &p->cameraPosition.x, 0);
}

void Player::LandEffects(Player* p) {
    if (level() == kNoDustLevel) return;
    if (p->mGiantForm) {
        const bool surface = at_water_surface(p);
        dPa_c::Spawn(surface ? 92 : 91, p->position.x, p->position.y + (surface ? 25 : 35) * U, p->position.z);
        return;
    }
    LandingDust(p);
}

void Player::PlayLandSound(Player* p) {
    if (p->mLandSoundDone) return;
    p->mLandSoundDone = 1;
    sound(p, p->mExtraBodyForm ? kLandExtraBody : p->mGiantForm ? kLandGiant : kLandByFloor + u32(p->mFloorSound));
}

void Player::SpawnImpactDust(Player* p) {
    const fx32 x = p->position.x, y = p->position.y + kImpactUp, z = p->position.z;
    if (p->mEventFlag == 1) {
        dPa_c::Spawn(216, x, y, z);
        dPa_c::Spawn(217, x, y, z);
    } else if (p->mEventFlag == 0) {
        dPa_c::Spawn(219, x, y, z);
        dPa_c::Spawn(220, x, y, z);
    } else {
        dPa_c::Spawn(199, x, y, z);
    }
}

void Player::UpdateDinnetTrail(Player* p) {
    if (CurrentCharacter(p) != kDinnet) return;
    PlayerEffectSlot* slot = p->mEffectSlots;
    u8* scratch = p->mScratch;
    if (!slot || !scratch) return;
    const u16 back = u16(p->rotation[1] + 0x8000);
    const Vec3 point{p->position.x + mul(sin_of(back), kTrailBehind), p->position.y + kTrailUp,
                     p->position.z + mul(cos_of(back), kTrailBehind)};
    slot->point = point;
    const fx32 speed = p->horzSpeed;
    u32 b = 16 + (speed < 0 ? 0 : speed < 0x20020 ? u32(speed >> 13) : 16);
    if (p->mAirborne) b += 0x80;
    if (speed != 0) b += 0x40;
    scratch[0] = u8(b);
}

void Player::AddClamped(Player*, s32* value, s32 add, s32 limit) {
    s32 v = *value + add;
    if (v > limit) v = limit;
    if (v < -limit) v = -limit;
    *value = v;
}
