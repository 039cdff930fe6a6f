/*
 * Runs two independent actors that share the yaw-only model transform and the way a loaded file is
 * noted in fileHeld and given back. The beam waits for its cylinder to report a suitable player,
 * keeps him as listener, and on later frames steps the jingle, turns him, starts the talk and
 * finally lets him go. The portrait derives its alpha anew each frame from the closest player's
 * distance, and Render skips it at 0.
 */
#include "src/actors/common/light_beam.h"

#include "src/actors/common/course_files.h"
#include "src/framework/hosting_parts.h"

#include "hal/cartridge/load_file.h"
#include "hosting/seats/common_actor_entries.h"
#include "qvo/backup/backup_services.h"
#include "src/actors/common/held_files.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/common/sound_object.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"

namespace {

constexpr fx32 kRadius = 0xF0000, kHeight = 0x8C000;
constexpr u32 kCylinderFlags = 0x4800002, kTouchedByActor = 0x8000000;
constexpr u32 kMessage = 402;
constexpr u8 kViewMode = 13;
constexpr u16 kProfilePlayer = 191;
constexpr fx32 kGone = 0xBF4000, kWhole = 0xE10000, kFadeSpan = 0x21C000;
constexpr Vec3 kTalkPoint = {-0x3B0000, 0x200000, 0x120000};
constexpr Vec3 kCylinderCentre = {-0x3B0000, 0, 0x320000};

void matrix_from_yaw(Model* m, const dActor_c* a) {
    Mtx43::LoadRotationY(&m->transform, a->rotation[1]);
    // Model translations are stored at an eighth of world scale: 800.0 becomes 100.0.
    m->transform.m[3][0] = a->position.x >> 3;
    m->transform.m[3][1] = a->position.y >> 3;
    m->transform.m[3][2] = a->position.z >> 3;
}

bool save_word1_negative() {
    const auto* r = reinterpret_cast<const SaveFileRecord*>(data_0209caa0());
    return r && (r->fileFlags & 0x80000000u);
}

}  // namespace

// ---- The light beam ----

s32 LightBeam::InitResources() {
    SharedFilePtr* f = light_beam_model_file();
    void* data = f ? SharedFilePtr::LoadBMD(f) : nullptr;
    // Noted before the star test, so the return of 0 below still leaves the load on record for
    // CleanupResources.
    if (data) fileHeld = 1;
    if (NumStars() < kLightBeamStars || save_word1_negative()) return 0;
    if (data) model.Model::DoSetFile(data, 1, 19);
    dCcAcPos_c::InitWithOwner(&cylinder, this, &kCylinderCentre, kRadius, kHeight, kCylinderFlags, 0);
    matrix_from_yaw(&model, this);
    return 1;
}

s32 LightBeam::CleanupResources() {
    give_back_held_file(light_beam_model_file(), 1, &fileHeld);
    return 1;
}

s32 LightBeam::Behavior() {
    if (Player* l = listener) {
        // Until the jingle step returns nonzero the frame ends here, so the cylinder is neither
        // cleared nor registered.
        if (!LightBeam_JingleStep(&jingleFrames)) return 1;
        Vec3 talk;
        Vec3::RotateYAdd(&talk, &position, rotation[1], &kTalkPoint);
        switch (l->GetHoldKind()) {
            case 0:
                // The target is the beam's yaw plus half a turn, so the player ends up facing
                // against it. Talk starts only once the turn is reported done; at 0x800 a step,
                // the longest turn, 0x8000, takes 16.
                if (StepAngleToward(&l->rotation[1], u16(rotation[1] - 0x8000), 0x800)) {
                    Sound::DuckBgm();
                    l->StartTalk(this, kMessage, &talk, 0, 0);
                }
                break;
            case 1: break;
            default:
                Sound::RestoreBgmVolume();
                listener = nullptr;
                break;
        }
    } else if (cylinder.hitFlags & kTouchedByActor) {
        dActor_c* who = FindWithUniqueId(cylinder.hitOwnerId);
        if (who && who->profileId == kProfilePlayer) {
            auto* p = reinterpret_cast<Player*>(who);
            const u16 to = u16(Vec3_HorzAngle(&position, &p->position));
            // Tests where the player stands, not where he looks: his bearing from the beam must be
            // under a quarter turn from its yaw. With yaw 0x2000, bearing 0x5000 passes and 0x6000
            // fails.
            if (AngleDiffAbs(to, rotation[1]) < 0x4000 && player_view_mode_byte(p) == kViewMode &&
                p->CanGrab(this, false)) {
                listener = p;
                jingleFrames = 0;
            }
        }
    }
    // The hits were read above and can now be cleared; registering again each frame lets the next
    // one see fresh contacts.
    cylinder.radius = kRadius;
    dCcAcPos_c::UpdatePos(&cylinder, &kCylinderCentre);
    dCc_c::ClearHits(&cylinder);
    dCc_c::Register(&cylinder);
    return 1;
}

s32 LightBeam::Render() {
    if (model.data.file) Model::Render(&model, nullptr);
    return 1;
}

// ---- The portrait ----

u8 AmarelPainting::AlphaAt(fx32 d) {
    if (d >= kWhole) return 255;
    if (d <= kGone) return 0;
    // Halfway through the band, at 3330.0, t is 0.5, the product rounds to 128 and the last shift
    // gives 16. Inside the band the result therefore runs from 0 to 31, and 255 is returned only
    // from 3600.0 on.
    const s64 t = FxDiv(d - kGone, kFadeSpan);
    return u8(((t * 255 + 0x800) >> 12) >> 3);
}

s32 AmarelPainting::InitResources() {
    if (SharedFilePtr* f = portrait_model_file())
        if (void* data = SharedFilePtr::LoadBMD(f)) {
            fileHeld = 1;
            model.Model::DoSetFile(data, 1, -1);
        }
    alpha = 255;
    matrix_from_yaw(&model, this);
    return 1;
}

s32 AmarelPainting::CleanupResources() {
    give_back_held_file(portrait_model_file(), 1, &fileHeld);
    return 1;
}

s32 AmarelPainting::Behavior() {
    Player* p = ClosestPlayer();
    // With no player the largest distance stands in, which AlphaAt turns into 255.
    const fx32 d = p ? Vec3::Dist(&position, &p->position) : 0x7FFFFFFF;
    alpha = AlphaAt(d);
    if (model.data.file) Model::SetAlpha(&model.data, alpha);
    return 1;
}

s32 AmarelPainting::Render() {
    if (alpha && model.data.file) Model::Render(&model, nullptr);
    return 1;
}

// ---- The C entries of the classes' seats ----

void light_beam_destroy(LightBeam* beam) {
    if (process_profile_id(beam) == 37) {
        HostingUnit<LightBeam_row>::destruct(beam);
    } else {
        // An actor with another profile id has no model or cylinder to destroy, so just the
        // dActor_c part is ended. The cast through void* relies on that part lying at the
        // pointer's own address.
        static_cast<dActor_c*>(static_cast<void*>(beam))->~dActor_c();
    }
}

// The light beam's and the portrait's model files, by the ids the castle's
// module names.
SharedFilePtr* light_beam_model_file() { return course_file_handle(kLightBeamModelFile); }
SharedFilePtr* portrait_model_file() { return course_file_handle(kPortraitModelFile); }
