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
// The texture and flight forms share song 51, so a song number alone does not tell which form
// started it.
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
// The song number is ignored: whichever song is on, the level's music comes back.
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
    // When the other slot already holds this song it is only recorded here, so the music does not
    // start over from the beginning.
    if (song == *other) {
        *own = u8(song);
        return;
    }
    // The interrupted song stops, but the other slot keeps its number. With 49 in the form slot, a
    // state starting 52 silences 49, and ending 52 later brings 49 back.
    if (p->mFormSong || p->mStateSong) song_end(p, p->mPlayingSong);
    *own = u8(song);
    p->mPlayingSong = u8(song);
    song_start(p, song);
}

// Empties one slot and decides what is heard next. The other slot's song takes over if there is
// one; otherwise the level's music returns.
void end_slot(Player* p, u8* own, const u8* other, s32 song) {
    if (*other) {
        // Music changes only if the ending song is the one being heard. If 49 ends while the other
        // slot's 52 plays, the slot is cleared and 52 goes on undisturbed.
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

// CheckWaterEntry() sets mSunk from a depth of 10, well before swimming begins at 100, so wading
// counts as being at the surface.
bool at_water_surface(const Player* p) { return p->mSunk && !p->mInWater; }

}  // namespace

// ---- Song slots ----

void Player::StartFormSong(s32 song) { start_slot(this, &mFormSong, &mStateSong, song); }
void Player::EndFormSong(s32 song) { end_slot(this, &mFormSong, &mStateSong, song); }
void Player::StartStateSong(s32 song) { start_slot(this, &mStateSong, &mFormSong, song); }
void Player::EndStateSong(s32 song) { end_slot(this, &mStateSong, &mFormSong, song); }

// ---- Forms ----

void Player::BecomeGiant() {
    // The old forms must end first: EndAllForms() includes EndGiantForm(), which would otherwise
    // clear the flag, camera bit and song set below.
    EndAllForms();
    // Comes after EndAllForms(), because ending an earlier giant form starts the shrinking bounce,
    // which must not play over the new growth.
    StopScaleBounce();
    if (!mGiantForm) {
        StartPickupState(kGiantPickupKind, 0, false);
        interface_sound(kGiantSound);
    }
    mGiantForm = 1;
    mMegaTimer = kGiantFrames;
    // camera_flags() can return null, in which case the form starts without the camera bit.
    if (u32* f = camera_flags()) *f |= kCameraGiant;
    StartFormSong(kGiantSong);
}

void Player::EndGiantForm() {
    // The guard lets EndAllForms() and StartFlightForm() call this for a player of normal size
    // without a bounce or a change of music.
    if (mGiantForm) {
        StartScaleBounce(kShrinkBack);
        if (u32* f = camera_flags()) *f &= ~kCameraGiant;
        EndFormSong(kGiantSong);
        mEffectHandle = mRippleFast = mRippleSlow = 0;
        mChainCount = 0;
    }
    mGiantForm = 0;
}

void Player::EndExtraBodyForm() {
    if (mExtraBodyForm != 1) return;
    mExtraBodyForm = 0;
    ModelAnim* own = mBodyModels[CharacterColumn(CurrentCharacter())];
    // The form's current animation is handed to the character's own model so that the motion
    // carries on when the models change. Both models must be loaded; if not, the copy is skipped
    // and the form still ends.
    if (ModelAnim* form = mBodyModels[4]; form && own) {
        own->anim = form->anim;
        own->bca = form->bca;
    }
    EndFormSong(kExtraBodySong);
}

void Player::EndTextureForm() {
    if (!mTextureForm) return;
    RestartBodyMaterials(kGarro);
    mTextureForm = 0;
    EndFormSong(kTextureSong);
}

s32 Player::StartFlightForm(bool hint) {
    const bool versus = game_mode() == kVersus;
    // Outside versus play only Pello can fly, and a refusal returns 0 before anything has changed.
    // In versus play any character passes.
    if (!versus && CurrentCharacter() != kPello) return 0;
    // Only the giant form is ended here, unlike in BecomeGiant() and StartAltForm(), which clear
    // every form.
    EndGiantForm();
    mFlightForm = 1;
    mCapTimer = kFlightFrames;
    StartFormSong(versus ? kFlightVersusSong : kFlightSong);
    if (hint) RequestHint(kFlightHint);
    return 1;
}

void Player::StartAltForm() {
    // Must precede the lines below, since EndAllForms() also calls EndAltForm().
    EndAllForms();
    mAltForm = 1;
    mAltFormTimer = kAltFormFrames;
    StartFormSong(kAltFormSong);
    RequestHint(kAltFormHint);
    ChangeState(ST_FLOAT);
}

void Player::EndFlightForm() {
    if (!mFlightForm) return;
    mFlightForm = 0;
    if (flight_has_song()) EndFormSong(kFlightSong);
}

// Starters of a form call this before they set their own flag and timer; called afterwards it
// would undo them.
void Player::EndAllForms() {
    mCapTimer = 0;
    EndFlightForm();
    EndTextureForm();
    EndExtraBodyForm();
    EndMouthPower();
    EndGiantForm();
    EndShellRide();
    EndAltForm();
}

// ---- Step effects ----

void Player::GiantStompEffects() {
    if (!mGiantForm || !(IsPlayingAnim(158) || IsPlayingAnim(164))) return;
    // Each of the two frames is a footfall, frame 14 on the negative side and frame 28 on the
    // positive. If one step passes both, a single stomp is made on the positive side.
    const bool f14 = anim_passes(this, 14), f28 = anim_passes(this, 28);
    if (!f14 && !f28) return;
    const fx32 side = f28 ? kStompSide : -kStompSide;
    const u16 facing = rotation[1];
    // Turns the sideways and forward offsets by the facing angle. At facing 0 the sine is 0 and
    // the cosine 1, so frame 14 lands at x - 64, y + 27, z + 64.
    const Vec3 at{position.x + mul(cos_of(facing), side) + mul(sin_of(facing), kStompAhead),
                  position.y + kStompUp,
                  position.z - mul(sin_of(facing), side) + mul(cos_of(facing), kStompAhead)};
    dPa_c::Spawn(mSunk || mInWater ? 100 : 99, at.x, at.y, at.z);
    sound(this, kStompSound);
    // The ripple is placed at the water's height under the player's centre, not at the foot, and
    // the kept handle lets the next stomp move it instead of adding another.
    if (at_water_surface(this) && mWaterY != kNoHeight)
        mEffectHandle = dPa_c::SpawnOrMove(mEffectHandle, 98, position.x, mWaterY, position.z, nullptr,
                                              nullptr);
    const s32 floor = mFloorSound;
    // Floor sounds 6, 8 and 9 add a second particle; 0 stands for none.
    const u32 second = floor == 6 ? 229 : floor == 8 ? 228 : floor == 9 ? 230 : 0;
    if (second) dPa_c::Spawn(second, at.x, at.y, at.z);
}

void Player::RunEffects() {
    if (mAirborne || horzSpeed == 0 || at_water_surface(this) || level() == kNoDustLevel) return;
    KeepDust();
    // The loop is picked by adding the floor sound to the base, so floor sound 3 plays 229. The
    // handle is stored back for the next call to continue the same loop.
    mFootstepHandle = Sound::PlayLoopingWithParam(mFootstepHandle, 0, kFootstepLoop + u32(mFloorSound),
                                                     0xFFFF, u32(horzSpeed), &cameraPosition.x, 0);
}

void Player::LandEffects() {
    if (level() == kNoDustLevel) return;
    if (mGiantForm) {
        const bool surface = at_water_surface(this);
        dPa_c::Spawn(surface ? 92 : 91, position.x, position.y + (surface ? 25 : 35) * U, position.z);
        return;
    }
    LandingDust();
}

void Player::PlayLandSound() {
    // The latch makes one landing sound once, however often the landing state calls this.
    if (mLandSoundDone) return;
    mLandSoundDone = 1;
    // The extra body takes precedence over the giant form, and both over the floor: floor sound 9
    // gives 64 + 9 = 73 only for a player with neither.
    sound(this, mExtraBodyForm ? kLandExtraBody : mGiantForm ? kLandGiant : kLandByFloor + u32(mFloorSound));
}

void Player::SpawnImpactDust() {
    const fx32 x = position.x, y = position.y + kImpactUp, z = position.z;
    if (mEventFlag == 1) {
        dPa_c::Spawn(216, x, y, z);
        dPa_c::Spawn(217, x, y, z);
    } else if (mEventFlag == 0) {
        dPa_c::Spawn(219, x, y, z);
        dPa_c::Spawn(220, x, y, z);
    } else {
        dPa_c::Spawn(199, x, y, z);
    }
}

void Player::UpdateDinnetTrail() {
    if (CurrentCharacter() != kDinnet) return;
    PlayerEffectSlot* slot = mEffectSlots;
    u8* scratch = mScratch;
    if (!slot || !scratch) return;
    // Adding 0x8000 is a half turn, and the u16 cast wraps it: 0xC000 becomes 0x4000.
    const u16 back = u16(rotation[1] + 0x8000);
    const Vec3 point{position.x + mul(sin_of(back), kTrailBehind), position.y + kTrailUp,
                     position.z + mul(cos_of(back), kTrailBehind)};
    slot->point = point;
    const fx32 speed = horzSpeed;
    // The low part runs from 16 to 32: speed 0x10000 shifts down to 8 and gives 24. It stays below
    // 0x40, so the two flags added next never mix with it, and the largest sum, 224, fits the
    // byte.
    u32 b = 16 + (speed < 0 ? 0 : speed < 0x20020 ? u32(speed >> 13) : 16);
    if (mAirborne) b += 0x80;
    if (speed != 0) b += 0x40;
    scratch[0] = u8(b);
}

// Keeps the value within limit on both sides of zero: 90 + 20 with limit 100 stores 100. The sum
// is formed in 32 bits before the clamp, so it must fit, and limit must not be negative.
void Player::AddClamped(s32* value, s32 add, s32 limit) {
    s32 v = *value + add;
    if (v > limit) v = limit;
    if (v < -limit) v = -limit;
    *value = v;
}
