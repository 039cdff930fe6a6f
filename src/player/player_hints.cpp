// The hint messages (kinds 1..6 once per save, 7..12 whenever asked), the
// course's first-visit message, the star-count message shown when an entrance
// ends, the star dance and the star caught in the water.
#include <cstdio>

#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "src/actors/common/message_box_start.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/message/text_box.h"
#include "src/player/player_data.h"
#include "src/player/player_event_services.h"
#include "src/player/player_moves.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

using namespace player_moves;

namespace {

// Runs the player's messages along two paths. RequestHint just records a kind and step 0 in the
// player; UpdateHint, called repeatedly, then takes that hint from camera through message to
// release, returning 1 while it runs and 0 when idle or finished. The castle talk and the
// star-count message go straight to StartTalk instead, spoken from a point near the player.
// ShowLevelMessage feeds both paths, and its castle talk alone returns 1. The star dance is
// separate: CatchStarInWater prepares the water case and hands over to StartStarDance, which picks
// camera view, animation and next step.
constexpr u8 kLastHint = 12, kLastOnceHint = 6, kSoundHint = 6;
// The save's flag of hint kinds 1..6.
constexpr u32 kHintFlags[kLastOnceHint] = {0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x10000000};
constexpr u32 kCastleTalkFlag = 0x200;
constexpr u32 kCameraHintFlag = 8, kCameraBusy = 0x8000;
constexpr u8 kHintDelay = 10;
constexpr fx32 kTalkUp = 150 * kOne, kTalkAhead = 100 * kOne;
// The player's talks with itself release the screen blend at their start.
constexpr u32 kSelfTalkEnd = 2;
constexpr u16 kCastleMessage = 375;
constexpr u16 kDuckFrames = 30;
// The position in this list is also the index into player.star_messages, so the two must keep the
// same order and length.
constexpr s32 kStarMilestones[7] = {1, 3, 8, 12, 30, 50, 80};

void camera_flag(u32 bit, bool on) {
    if (u32* f = camera_flags()) *f = on ? (*f | bit) : (*f & ~bit);
}
bool camera_flag_set(u32 bit) {
    const u32* f = camera_flags();
    return f && (*f & bit);
}
void* local_camera(const Player* p) {
    // Null for a player other than the local one, so that player's hints and star dance do not
    // pass the local camera on.
    return p->mPlayerNo == GetLocalPlayerIndex() ? game_current_camera() : nullptr;
}

u32* save_flags() { return save_record_view().flag_word; }

// The point the player talks to itself at: 150.0 up and 100.0 ahead.
Vec3 talk_point(const Player* p) { return ahead(p->position, p->rotation[1], kTalkAhead, kTalkUp); }

// The castle talk's point, set up once per process (a game word: a savestate
// carries it).
struct CastleTalkPoint {
    Vec3 point;
    u8 set;
};
VX_IMAGE_BAND_OBJECT(CastleTalkPoint, vx_castle_talk_point, 16);

// The sound object each player's hint 6 spawned (its unique id, 0 none),
// stopped when the hint's message closes. A game word: a savestate taken
// while the hint runs carries it.
struct HintSoundObjects {
    u32 id[4];
};
VX_IMAGE_BAND_OBJECT(HintSoundObjects, vx_hint_sound_objects, 16);

u32& hint_sound_object(const Player* p) { return vx_hint_sound_objects.id[p->mPlayerNo & 3]; }

void spawn_hint_sound(Player* p) {
    const dActor_c* spawned = p->SpawnSoundObject(5);
    hint_sound_object(p) = spawned ? spawned->serialId : 0;
}

// The hint's sound object stops playing when its message closes; one that
// has already gone is not looked for again.
void stop_hint_sound(Player* p) {
    u32& id = hint_sound_object(p);
    if (id)
        if (dActor_c* object = dActor_c::FindWithUniqueId(id)) sound_object_stop(object);
    id = 0;
}

void hint_with_anim(Player* p, u8 kind) {
    anim_loop(p, 71);
    p->RequestHint(kind);
}

}  // namespace

s32 Player::RequestHint(u32 kind) {
    if (game_mode() == kVersus || kind == 0 || kind > kLastHint) return 0;
    if (kind <= kLastOnceHint) {
        u32* flags = save_flags();
        // Kinds 1..6 need a save record to remember them; kinds 7..12 skip this block and work
        // without one.
        if (!flags) return 0;
        // Kind 3 tests entry 2, 0x1000. The flag is set when the request is accepted, not when the
        // message opens, so a second request returns 0 even while the first is still running.
        if (*flags & kHintFlags[kind - 1]) return 0;
        *flags |= kHintFlags[kind - 1];
    }
    mEntryKind = u8(kind);
    mEntryStep = 0;
    return 1;
}

s32 Player::UpdateHint() {
    const u8 kind = mEntryKind;
    if (kind == 0) return 0;
    UpdateBoneMatrices();
    switch (mEntryStep) {
    case 0:
        if (kind == kSoundHint) {
            // Hint 6 leaves the camera alone, so it calls itself to do step 1 within the same call
            // instead of waiting for the next one.
            mEntryStep = 1;
            return UpdateHint();
        }
        if (kind > kSoundHint) {
            camera_flag(kCameraHintFlag, true);
            camera_release_blend();
        } else {
            camera_enter_player_view(local_camera(this), this, PlayerCameraView::PointLook, 0);
        }
        mEntryStep = 1;
        return 1;
    case 1:
        game_event_lock_set(true);
        mEntryDelay = kHintDelay;
        mEntryStep = 2;
        return 1;
    case 2: {
        // Step 1 loads 10, so ten calls count down and the eleventh opens the message.
        if (mEntryDelay) {
            --mEntryDelay;
            return 1;
        }
        // Indexed by the kind itself, so hints never read entry 0 and kind 12 needs a table of at
        // least 13 entries. A kind beyond the table still goes through the remaining steps, which
        // release the event lock.
        const auto messages = data_table<const u16>("player.hint_messages");
        if (kind < messages.count) Message::Open(messages[kind]);
        else std::fprintf(stderr, "[player] hint %u has no message in the game's table: none opens\n", unsigned(kind));
        if (kind == kSoundHint) spawn_hint_sound(this);
        mEntryStep = 3;
        return 1;
    }
    case 3:
        if (text_box_open()) return 1;
        game_event_lock_set(false);
        // Undoes the camera flag that step 0 set for kinds 7..12; kinds 1..5 never set it.
        if (kind > kSoundHint) {
            camera_flag(kCameraHintFlag, false);
            camera_enter_player_view(local_camera(this), this, PlayerCameraView::EndEventView, 0);
        }
        if (kind == kSoundHint) stop_hint_sound(this);
        mEntryStep = 4;
        return 1;
    default:
        // Keeps the hint alive until the camera drops this bit. Without camera flags the test is
        // false, so the hint ends at once.
        if (camera_flag_set(kCameraBusy)) return 1;
        game_event_lock_set(false);
        mEntryKind = 0;
        mEntryStep = 0;
        return 0;
    }
}

s32 Player::ShowLevelMessage() {
    if (game_mode() == kMinigame) return 0;
    if (game_mode() != kVersus && !opening_seen()) return 0;
    // A first visit means no star collected in this course yet, so level hints can return on later
    // visits until one is.
    if (SaveData::CountStarsCollectedInLevel(u32(GetCourseOfLevel(level()))) != 0) return 0;
    switch (level()) {
    case 2: {
        u32* flags = save_flags();
        if (!flags || (*flags & kCastleTalkFlag)) return 0;
        *flags |= kCastleTalkFlag;
        CastleTalkPoint& talk = vx_castle_talk_point;
        if (!talk.set) talk.point = talk_point(this);
        talk.set = 1;
        if (!StartTalk(this, kCastleMessage, &talk.point, 0, kSelfTalkEnd)) return 0;
        Sound::SetDuckTimer(kDuckFrames);
        Sound::PlayBank3(184, &cameraPosition.x);
        game_talk_bit_set(true);
        return 1;
    }
    case 6: hint_with_anim(this, 7); break;
    case 7: hint_with_anim(this, 8); break;
    case 10:
        if (!game_shared_event_byte()) hint_with_anim(this, 9);
        break;
    case 14:
        if (!game_shared_event_byte()) hint_with_anim(this, 10);
        break;
    case 31:
        if (game_second_flag_word() >= 0) hint_with_anim(this, 12);
        break;
    case 35:
        if (!game_shared_event_byte()) {
            hint_with_anim(this, 11);
            interface_sound(24);
        }
        break;
    default: break;
    }
    // The hints above are only queued for UpdateHint, so their levels return 0 just like levels
    // without a message.
    return 0;
}

s32 Player::ShowStarMilestone() {
    if (!game_star_message_flag()) return 0;
    const u16* messages = data_binding<const u16>("player.star_messages");
    const s32 n = NumStars();
    for (int i = 0; i < 7; ++i) {
        // Exact matches only: 8 stars is entry 2 and opens messages[2], while 9 stars matches
        // nothing and the method returns 0.
        if (n != kStarMilestones[i]) continue;
        if (!messages) return 0;
        const Vec3 point = talk_point(this);
        if (!StartTalk(this, messages[i], &point, 0, kSelfTalkEnd)) return 0;
        camera_flag(kCameraHintFlag, true);
        camera_release_blend();
        return 1;
    }
    return 0;
}

void Player::StartStarDance() {
    void* camera = local_camera(this);
    const u8 k = mSpecialKind;
    if (k == 0 || k == 1 || k == 17) camera_enter_player_view(camera, this, PlayerCameraView::StarView, 0);
    else if (k == 3) camera_enter_player_view(camera, this, PlayerCameraView::StarView, 5);
    else camera_enter_player_view(camera, this, PlayerCameraView::SecondEventMode, 0);
    if (mInWater) {
        gravity = 0;
        anim_once(this, 172);
    } else {
        anim_once(this, 25);
    }
    // Leaving step 0 also makes a further CatchStarInWater call return 0, so the dance is not
    // restarted from there.
    mStep = (k == 0 || k == 3) ? 1 : 2;
    velocity.y = 0;
    gravity = 0;
    mSkipBgResponse = 1;
    mBodyCylOn = 0;
    voice(this, 28);
    if (!mPhase) interface_sound(45);
}

s32 Player::CatchStarInWater() {
    if (!IsInState(ST_SPECIAL) || mStep != 0) return 0;
    const u8 k = mSpecialKind;
    if (k <= 3 || k == 17) {
        SplashIntoWater();
        gravity = 0;
        // Must be set before StartStarDance, which reads it to choose animation 172 over 25.
        mInWater = 1;
        StartStarDance();
        return 1;
    }
    if (k == 8) {
        SplashIntoWater();
        anim_once(this, 107);
        mStep = 9;
        return 1;
    }
    return 0;
}

s32 Player::LandCaughtInWater() { return CatchStarInWater(); }
