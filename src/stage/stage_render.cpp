// Stage::Render: the level's drawing outside the actors, once a game frame, in
// the game's order: the area texture animations and particles, the fog, the
// skybox, the level model in two passes round the shadow volumes, the versus
// HUD, the hit-cylinder pass, the cap icons and the dialog sprites.
#include <cstdio>

#include "hosting/romdata/game_data.h"
#include "hosting/seats/stage_frame_services.h"
#include "qvo/io/io.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/scene_services.h"
#include "src/g3d/g3.h"
#include "src/hud/hud.h"
#include "src/game_services.h"
#include "src/models/bmd.h"
#include "src/stage/stage.h"
#include "src/stage/stage_frame_steps.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"
#include "src/twod/twod_game.h"
#include "src/twod/sprite_definitions.h"
#include "src/twod/twod_game_services.h"
#include "src/versus/vs_tag.h"
#include "hosting/seats/stage_services.h"
#include "hosting/seats/stage_frame.h"
#include "src/stage/stage_frame_counts.h"
#include "src/camera/camera.h"

namespace {

constexpr u32 kFogColor = 0x04000358, kFogOffset = 0x0400035C;
constexpr u32 kHidden = 0x80000000u, kAlphaMask = 0x1Fu << 16, kOpaqueAlpha = 0x1Fu << 16;

// Whether the game camera is in a fog zone: bit 0 of its flag word (the camera's under-water flag).
bool camera_fog_zone() {
    const auto* camera = static_cast<const Camera*>(game_current_camera());
    return camera && camera->IsUnderWater();
}

bool any_dialog_or_pause(const StageWords& s) {
    return s.pauseState != 0 || s.starSaveFlag != 0 || s.exitDialogFlag != 0 || s.msgWindowActive != 0;
}

// The materials of bone `bone` of the level model, by the bone's own list.
template <class F> void for_each_material(Model* model, u32 bone, F&& f) {
    void* file = model->data.file.get();
    if (!file || !model->data.materials) return;
    const BmdHeader* h = bmd_header(file);
    if (bone >= h->bone_count) return;
    const BmdBone& b = bmd_ptr<const BmdBone>(h->bones)[bone];
    const u8* list = bmd_ptr<const u8>(b.material_list);
    for (u32 k = 0; k < b.pair_count; ++k)
        if (list[k] < h->material_count) f(model->data.materials[list[k]]);
}

bool opaque(const MaterialRecord& m) { return (m.polygon_attr & kAlphaMask) == kOpaqueAlpha; }

// One pass's material marks: a visible area draws the materials of its pass
// and skips the others; a hidden one skips them all.
void mark_pass(Stage* stage, bool opaque_pass) {
    const u32 areas = stage_level_areas();
    for (u32 a = 0; a < areas && a < kStageAreas; ++a) {
        const StageArea& area = stage->mAreas[a];
        for_each_material(&stage->mLevelModel, a, [&](MaterialRecord& m) {
            const bool drawn = area.visible && opaque(m) == opaque_pass;
            m.polygon_attr = drawn ? m.polygon_attr & ~kHidden : m.polygon_attr | kHidden;
        });
        if (opaque_pass && area.visible && area.transformer)
            area.transformer->ApplyFrame(&stage->mLevelModel.data);
    }
}

// Definition `index` of one of the game data's sprite blocks (null: none).
const void* sprite_of(DataTable<const SpriteEntry> block, u32 index) { return sprite_block_definition(block, index); }

void draw_sprite(DataTable<const SpriteEntry> block, u32 index, s32 x, s32 y) {
    if (const void* def = sprite_of(block, index)) OAM::DrawSpriteAt(def, x, y);
}
// The same on engine A (the upper screen), at the template's palette and priority.
void draw_main_sprite(DataTable<const SpriteEntry> block, u32 index, s32 x, s32 y) {
    if (const void* def = sprite_of(block, index)) OAM::DrawSprite(0, def, x, y, -1, -1, 4096, 4096, 0, -1);
}

// Step 7: the versus HUD.
void versus_hud(Stage* stage, const StageWords& s) {
    if (s.msgWindowActive || s.pauseState != 0) return;
    // The countdown's banner and count, or the start text after it: the HUD's;
    // in the tag mode its countdown hook draws them instead.
    if (!VsTag_DrawsCountdown()) Hud::DrawVersusBanner();
    stage->RenderVsModeNewStar();
    if (s.exitDialogFlag && s.exitDialogStep != 2) UpdateBottomScreenMode();
    if (s.vsMatchState != 0)
        draw_sprite(data_table<const SpriteEntry>("stage.sprites.match_state"), s.vsMatchState, 8, 184);
}

}  // namespace

void Stage::UpdateFog() {
    const StageWords& s = stage_words();
    const FogRecord* fog = game_level_words().current_level == 5 ? level_special_fog_record(s.currentArea) : nullptr;
    if (!fog) fog = &mFog[camera_fog_zone() ? 1 : 0];
    const u32 cnt = static_cast<u32>(io_read(g3reg::DISP3DCNT, 2));
    // Enabled (bit 7), colour and alpha (bit 6 clear), the shift (bits 8-11).
    u32 next = (cnt & ~(1u << 7 | 1u << 6 | 0xFu << 8)) | u32(fog->shift & 0xF) << 8;
    if (fog->enabled) next |= 1u << 7;
    io_write(g3reg::DISP3DCNT, next, 2);
    io_write(kFogOffset, static_cast<u16>(fog->offset), 2);
    io_write(kFogColor, u32(fog->colour) | 0x1F0000u, 4);
    for (int i = 0; i < 32; ++i) io_write(g3reg::FOG_TABLE + i, fog->table[i], 1);
}

void Stage::RenderLevelOpaque() {
    mark_pass(this, true);
    Model_Render(&mLevelModel);
}

void Stage::RenderLevelTranslucent() {
    mark_pass(this, false);
    Model_Render(&mLevelModel);
}

void Stage::RenderVsModeNewStar() {
    static bool told = false;
    if (told) return;
    told = true;
    std::fputs("[stageframe] SEAM: Stage vtable slot 9 (Stage::Render) reaches Stage::RenderVsModeNewStar, the versus "
               "new-star popup's draw, whose five sprite rows are not mounted: it draws nothing\n",
               stderr);
}

s32 Stage::Render() {
    StageWords& s = stage_words();
    const LevelWords& w = game_level_words();
    // 1.
    if (!any_dialog_or_pause(s)) {
        const u32 areas = stage_level_areas();
        for (u32 a = 0; a < areas && a < kStageAreas; ++a)
            if (mAreas[a].visible && mAreas[a].transformer) mAreas[a].transformer->anim.Advance();
        dPa_c::level_c::Update(&mParticles);
    }
    // 2-6.
    UpdateFog();
    if (Model* sky = mSkybox.get()) {
        if (const fx32* at = game_camera_position()) model_translation_set(sky, at[0] >> 3, at[1] >> 3, at[2] >> 3);
        Model_Render(sky);
    }
    RenderLevelOpaque();
    shadow_models_render_all();
    RenderLevelTranslucent();
    // 7-10.
    if (w.versus_mode == 1) versus_hud(this, s);
    dCc_c::CheckAll();
    CapIcons_Step();
    u8 flight = 0;
    for (int p = 0; p < 8 && p < s.playerCount; ++p) {
        const auto* player = static_cast<const Player*>(game_player_actor(p));
        if (player && player_flight_form(player)) flight = static_cast<u8>(flight | 1u << p);
    }
    s.flightFormMask = flight;
    // 11-12.
    if (s.pauseState != 0) {
        Pause_DrawSprites();
    } else if (s.starSaveFlag && s.starSaveStep != 0) {
        const s32 y = (GetCourseOfLevel(w.current_level) < 15 ? 128 : 112) + (s.newCoinRecord ? 16 : 0);
        draw_main_sprite(data_table<const SpriteEntry>("stage.sprites.coin"), 0, 104, y);
        draw_main_sprite(data_table<const SpriteEntry>("stage.sprites.times"), 0, 120, y + 8);
        DrawNumber(static_cast<u32>(*player_coin_count(s.localPlayer)), 128, y, false, 0);
    }
    StarSaveDialog_DrawStar();
    return 1;
}

void DrawNumber(u32 value, s32 x, s32 y, bool engine_b, u32 palette) {
    static const u32 kDivisors[3] = {100, 10, 1};
    const DataTable<const SpriteEntry> digits = data_table<const SpriteEntry>("stage.sprites.digits");
    bool leading = true;
    for (int i = 0; i < 3; ++i) {
        const u32 digit = (value / kDivisors[i]) % 10;
        if (leading && digit == 0 && i < 2) continue;
        leading = false;
        if (const void* def = sprite_of(digits, digit))
            OAM::AddObj(engine_b ? 1 : 0, def, x, y, static_cast<s32>(palette), 0, nullptr);
        x += 9;
    }
}

// The level model's opaque pass as the host's world render runs it before the shadow volumes (when
// the Stage did not render this frame).
void Stage_RenderLevelOpaque(Stage* stage) { stage->RenderLevelOpaque(); }

// The level model's translucent pass as the host's world render runs it after the shadow volumes.
void Stage_RenderLevelTranslucent(Stage* stage) { stage->RenderLevelTranslucent(); }

// The host's thunk in slot 9 of the Stage's table: nothing while the host runs the star-select
// interlude; otherwise counted, the area texture animations bound again when the level changed,
// then Stage::Render.
s32 stage_frame_render(Stage* stage) {
    if (starsel_interlude_running()) return 1;
    stage_frame_count_switch();
    ++stage_frame_render_counter();
    stage_texture_animation_rebind();
    return stage->Render();
}

s32 Stage_Render(Stage* stage) { return stage_frame_render(stage); }
