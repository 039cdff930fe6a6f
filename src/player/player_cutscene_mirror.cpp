// The cutscene start by index (a negative index: the camera setting of the
// current star) and the mirrored copy of a model in the two mirror rooms, with
// the two game words the mirror reads.
#include <cstdio>

#include "hosting/image_band.h"
#include "src/cutscene/tarko_script.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"

namespace {

constexpr s8 kMirrorLevel = 47, kMirrorRoomLevel = 5;
constexpr u8 kMirrorRoom = 3;
constexpr u32 kAnimRecordMirrors = 0x20000;
constexpr fx32 kMirrorRoomPlane2 = 4331520;  // 2p = 1057.5

}  // namespace

VX_IMAGE_BAND_OBJECT(MirrorWords, vx_mirror_words, 16);

MirrorWords& mirror_words() { return vx_mirror_words; }

void StartCutsceneByIndex(int index) {
    if (cutscene_script_running()) return;
    if (index < 0) index = GetStarCameraSetting(game_current_act());
    const void* script = cutscene_script_by_index(index);
    if (!script) {
        std::fprintf(stderr, "[cutscene] no cutscene script %d in the game's table: none starts\n", index);
        return;
    }
    StartTarkoScript(script);
}

void Player_RenderMirrored(Model* model, const fx32* scale, u8 alpha) {
    const s8 level = game_current_level();
    fx32 plane2;
    if (level == kMirrorLevel) {
        const u32* flags = vx_mirror_words.animRecord.get();
        if (flags && !(*flags & kAnimRecordMirrors)) return;
        plane2 = 0;
    } else if (level == kMirrorRoomLevel && vx_mirror_words.subRoom == kMirrorRoom) {
        plane2 = kMirrorRoomPlane2;
    } else {
        return;
    }
    if (!model) return;
    const Matrix4x3 saved = model->transform;
    model->transform.m[3][0] = plane2 - model->transform.m[3][0];
    Mtx43::Scale(&model->transform, -4096, 4096, 4096);
    model_cull_mirrored(model, true);
    model_render_alpha(model, scale, alpha);
    model_cull_mirrored(model, false);
    model->transform = saved;
}
