/*
 * Implements three independent scenery actors: a flag that animates a model, a point that renews a
 * particle effect each frame, and a point that renews a looping sound each frame. The last two
 * keep the handle returned by one frame's call and hand it to the next. The sound points also
 * share two global words, one muting them all and one naming the current sequence.
 */
#include "src/actors/castle/castle_scenery.h"

#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/castle/grounds_services.h"
#include "src/actors/common/level_exit.h"
#include "src/camera/camera.h"
#include "src/framework/actor_services.h"
#include "src/framework/fx_math.h"
#include "src/game_services.h"
#include "src/particle/particle_manager.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

struct AmbientWords {
    u32 mute;
    u32 sequence;
};
VX_IMAGE_BAND_OBJECT(AmbientWords, vornax_band_ambient_sound, 16);

constexpr fx32 kOne = 4096;
constexpr u32 kMistEffect = 36, kMistEffectLevel22 = 113, kMistEffectLevel33 = 235;
constexpr u32 kScriptedSequences[3] = {50, 51, 52};
constexpr u32 kLoopKind = 3;

void flag_matrix(daMcFlag_c* f) {
    Mtx43::LoadRotationY(&f->model.transform, f->rotation[1]);
    f->model.transform.m[3][0] = f->position.x >> 3;
    f->model.transform.m[3][1] = f->position.y >> 3;
    f->model.transform.m[3][2] = f->position.z >> 3;
}

bool in_scripted_sequence() {
    const u32 s = game_sequence_word();
    for (u32 q : kScriptedSequences)
        if (s == q) return true;
    return false;
}

}  // namespace

u32& sound_setter_word() { return vornax_band_ambient_sound.mute; }
u32& game_sequence_word() { return vornax_band_ambient_sound.sequence; }

// ---- The flag ----

s32 daMcFlag_c::InitResources() {
    if (SharedFilePtr* file = castle_file_handle(kCastleFlagModelFile)) {
        if (void* data = SharedFilePtr::LoadBMD(file)) {
            // The bit records a successful load. Without the model the flag is still created, but
            // Render draws nothing.
            filesHeld |= 1;
            model.Model::DoSetFile(data, 1, -1);
        }
    }
    if (SharedFilePtr* file = castle_file_handle(kCastleFlagAnimFile)) {
        if (void* data = SharedFilePtr::LoadBCA(file)) {
            filesHeld |= 2;
            model.ModelAnim::SetAnim(data, 0, kOne, 0);
        }
    }
    // Sets the matrix now, so that it is valid before the first Behavior.
    flag_matrix(this);
    return 1;
}

s32 daMcFlag_c::CleanupResources() {
    if (filesHeld & 1)
        if (SharedFilePtr* file = castle_file_handle(kCastleFlagModelFile)) SharedFilePtr::Release(file);
    if (filesHeld & 2)
        if (SharedFilePtr* file = castle_file_handle(kCastleFlagAnimFile)) SharedFilePtr::Release(file);
    filesHeld = 0;
    return 1;
}

s32 daMcFlag_c::Behavior() {
    model.anim.Advance();
    flag_matrix(this);
    return 1;
}

s32 daMcFlag_c::Render() {
    if (filesHeld & 1) model.ModelAnim::Render(nullptr);
    return 1;
}

// ---- The mist ----

s32 daObjWaterfall_c::InitResources() {
    const s8 level = game_current_level();
    // Levels 22 and 33 have their own effect; any other level uses 36.
    effect = u16(level == 22 ? kMistEffectLevel22 : level == 33 ? kMistEffectLevel33 : kMistEffect);
    return 1;
}

s32 daObjWaterfall_c::Behavior() {
    // Passing the kept handle back lets the running emitter be moved instead of a new one being
    // started each frame.
    emitter = dPa_c::SpawnOrMove(emitter, effect, position.x, position.y, position.z, nullptr, nullptr);
    return 1;
}

// ---- The ambient sound ----

s32 daSetSE_c::InitResources() {
    // In level 8 the point stands exactly where its exit does not.
    if (game_current_level() == 8 && (level_exit_save_byte() == 1 || !SaveData::IsStarCollectedInLevel(8, 1)))
        return 0;
    param &= 0xF;
    const bool opening_seen = save_record_view().event_words[2] & 0x80;
    // Any one of the three conditions unmutes. The word is shared, so each point created sets it
    // again for all of them.
    sound_setter_word() =
        game_level_words().versus_mode != 0 || opening_seen || cutscene_script_running() ? 0 : 1;
    return 1;
}

u32 daSetSE_c::SoundNow() const {
    if (sound_setter_word() != 0) return 0;
    const u32 slot = param & 0xF;
    // Only slots 1 to 4 fall silent for the scripted sequences and under water; without a camera
    // the water test is passed over.
    if (slot >= 1 && slot <= 4) {
        if (in_scripted_sequence()) return 0;
        const Camera* c = as_game_camera(game_current_camera());
        if (c && (c->mFlags & kCamUnderWater)) return 0;
    }
    const DataTable<const u32> ids = data_table<const u32>("grounds.ambient_sounds");
    // The slot can be as high as 15, so it is checked against the table's length; 0 means no
    // sound.
    return slot < ids.count ? ids[slot] : 0;
}

s32 daSetSE_c::Behavior() {
    // On a quiet frame the call is skipped and loop keeps its old value for when the sound
    // resumes.
    if (const u32 id = SoundNow()) loop = Sound::PlayLoopingAt(loop, kLoopKind, id, &cameraPosition.x, 0);
    return 1;
}

