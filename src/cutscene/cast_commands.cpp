// The cutscene object's twenty-four commands and their table: the flights,
// holds and fades of its model, its sounds and emitters, and the two ending
// screens' starts and steps.
#include <cstring>

#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/message/message_box.h"
#include "hosting/message/message_services.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/camera/camera_script.h"
#include "src/cutscene/cutscene_object.h"
#include "src/cutscene/cutscene_object_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/script_commands.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/fx_math.h"
#include "src/game_services.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "src/particle/particle_manager.h"
#include "src/sound/sound_entries.h"
#include "src/twod/g2_blend.h"

s32 script_command_place(void* t, const u8* a, s16 b, s16 e);
s32 script_command_sound3(void* t, const u8* a, s16 b, s16 e);
s32 script_command_remove(void* t, const u8* a, s16 b, s16 e);

namespace {

constexpr fx32 kOne = 4096;

CutsceneObject* as_cast(void* t) { return static_cast<CutsceneObject*>(t); }
bool first_frame(s16 begin) { return tarko_state().frame == static_cast<u16>(begin); }
s16 s16_at(const u8* p) { return static_cast<s16>(p[0] | (p[1] << 8)); }
u16 u16_at(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
u32 u32_at(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

u32 random12() { return RandomStep(&game_random_word()) >> 20; }

fx32 mul(fx32 a, fx32 b) { return static_cast<fx32>((static_cast<s64>(a) * b) >> 12); }

// Moves *v toward target by at most step; true on arrival.
bool toward(fx32* v, fx32 target, fx32 step) {
    if (*v < target) {
        *v = *v + step >= target ? target : *v + step;
    } else if (*v > target) {
        *v = *v - step <= target ? target : *v - step;
    }
    return *v == target;
}

// A camera-space point (eighths of a unit) in the world.
bool camera_to_world(const Vec3* local, Vec3* world) {
    CutsceneCameraView view;
    if (!cutscene_camera_view(&view) || !view.inverse) return false;
    Vec3::MulMtx43(local, view.inverse, world);
    Vec3::ShiftLeft(world, 3);
    return true;
}

void keep_emitters(CutsceneObject* o, const u32 (&effects)[3], fx32 lift) {
    for (int i = 0; i < 3; ++i)
        o->emitters[i] = dPa_c::SpawnOrMove(o->emitters[i], effects[i], o->position.x, o->position.y + lift, o->position.z,
                                            nullptr, nullptr);
}

// ---- 0: camera-relative path flight ----
const u8* path_of(const u8* word) { return reinterpret_cast<const u8*>(static_cast<uintptr_t>(u32_at(word))); }

s32 path_flight(void* t, const u8* a, s16 begin, s16) {
    CutsceneObject* o = as_cast(t);
    o->alpha = 0;
    if (first_frame(begin)) {
        o->speed = 0;
        o->counter = 0;
    }
    Vec3 pa = {}, pb = {};
    if (cutscene_sample_path(&pa, &o->counter, &o->speed, path_of(a))) return 0;
    if (cutscene_sample_path(&pb, &o->counter, &o->speed, path_of(a + 4))) return 0;
    CutsceneCameraView view;
    if (!cutscene_camera_view(&view)) return 0;
    o->alpha = kCastAlphaFull;
    Vec3 q;
    Vec3::AddOut(&pb, &view.eye, &q);
    const DistPitchYaw v = ToDistPitchYaw(&q, &view.eye);
    const u16 pitch = static_cast<u16>(v.pitch + view.pitchOffset);
    const u16 yaw = static_cast<u16>(v.yaw + view.yawOffset);
    const Vec3 arm = {0, mul(sin_of(pitch), v.dist), mul(cos_of(pitch), v.dist)};
    Vec3::RotateYAdd(&o->position, &view.eye, yaw, &arm);
    o->rotation[0] = static_cast<u16>(cstd::atan2(pa.y, Vec3::HorzLen(&pa)));
    o->rotation[1] = static_cast<u16>(cstd::atan2(pa.x, pa.z));
    return 1;
}

// ---- 1: circling descent ----
s32 circling_descent(void* t, const u8*, s16 begin, s16) {
    CutsceneObject* o = as_cast(t);
    if (first_frame(begin)) {
        o->speed = 0x578000;
        o->counter = 0xF000;
        o->step = 0x800;
        o->drift = -0xC8000;
        o->motionAngle[0] = 0x800;
        o->motionAngle[1] = 0x8000;
        o->rotation[1] = 0xC000;
        o->alpha = kCastAlphaFull;
        return 1;
    }
    const CutsceneFlightPoints* pts = cutscene_flight_points();
    o->motionAngle[1] = static_cast<u16>(o->motionAngle[1] + 512);
    SmoothApproachClamped(&o->speed, 0x64000, 122, 0x7FFFFFFF);
    o->rotation[0] = static_cast<u16>(cstd::atan2(o->position.y - 0x190000, 0xC8000));
    ApproachAngle(&o->rotation[1], static_cast<u16>(o->motionAngle[1] - 0x8000), 4, 0x4000, 0);
    if (pts) {
        const Vec3 offset = {pts->circleOffset.x, pts->circleOffset.y, o->speed};
        Vec3::RotateYAdd(&o->position, &pts->circleCentre, o->motionAngle[1], &offset);
    }
    o->position.y += mul(cos_of(o->counter), 0x96000);
    o->counter = static_cast<u16>(o->counter + o->step);
    ApproachAngle(&o->step, 512, 20, 0x4000, 0);
    o->position.x += o->drift;
    SmoothApproachClamped(&o->drift, 0, 204, 0x7FFFFFFF);
    return 1;
}

// ---- 2: fly-by ----
s32 fly_by(void* t, const u8*, s16 begin, s16) {
    CutsceneObject* o = as_cast(t);
    CutsceneCameraView view{};
    const bool camera = cutscene_camera_view(&view);
    if (first_frame(begin)) {
        o->counter = 0;
        if (begin == 0) {
            cutscene_phase_word() = 3;
            return 1;
        }
        const CutsceneFlightPoints* pts = cutscene_flight_points();
        dActor_c* local = static_cast<dActor_c*>(game_player_actor(GetLocalPlayerIndex()));
        if (pts && camera) {
            const u16 yaw = static_cast<u16>((local ? local->rotation[1] : 0) - 0x8000);
            Vec3::RotateYAdd(&o->position, &view.eye, yaw, &pts->flyBy);
        }
        o->motionAngle[0] = 0x1000;
        o->motionAngle[1] = 0x9000;
        o->rotation[1] = 0x9000;
        o->alpha = kCastAlphaFull;
    } else if (o->counter >= 61) {
        const u16 to_eye = camera ? static_cast<u16>(Vec3_HorzAngle(&o->position, &view.eye)) : o->rotation[1];
        if (o->counter <= 106) {
            SmoothApproachClamped(&o->speed, -0xA000, 204, 0x7FFFFFFF);
            o->motionAngle[1] = static_cast<u16>(o->motionAngle[1] + 120);
            o->motionAngle[0] = static_cast<u16>(o->motionAngle[0] + 64);
            ApproachLinearShort(reinterpret_cast<s16*>(&o->rotation[1]), static_cast<s16>(to_eye), 512);
            if (o->counter == 106) o->motionAngle[0] = 0xE00;
        } else {
            SmoothApproachClamped(&o->speed, 0x3C000, 204, 0x7FFFFFFF);
            ApproachLinearShort(reinterpret_cast<s16*>(&o->rotation[1]), static_cast<s16>(to_eye), 512);
            if (o->counter < 169) ApproachAngleClamped(&o->motionAngle[1], 0x1800, 30, 0x4000);
            StepAngleToward(&o->motionAngle[0], 0xD000, 112);
        }
    }
    o->horzSpeed = mul(cos_of(o->motionAngle[0]), o->speed);
    o->velocity.y = -mul(sin_of(o->motionAngle[0]), o->speed);
    ++o->counter;
    return 1;
}

// ---- 3: camera-space hold-up ----
s32 hold_up(void* t, const u8* a, s16 begin, s16) {
    CutsceneObject* o = as_cast(t);
    const u8 show = a[0], rate = a[1];
    if (first_frame(begin) && show) {
        o->rotation[0] = 0x0D00;
        o->rotation[1] = 0x8D00;
        o->rotation[2] = 0x2F00;
        o->drift = 0;
    }
    constexpr Vec3 kP1 = {0x2800, -0x11700, -0x4200}, kP2 = {0x3300, -0x11700, -0x5E00}, kP3 = {0x4C00, -0xF200, -0xFF00};
    SmoothApproachClamped(&o->drift, show ? kOne : 0, 64, 256);
    const Vec3& start = show ? kP1 : kP3;
    Vec3 anchor = {start.x + mul(kP2.x - start.x, o->drift), start.y + mul(kP2.y - start.y, o->drift),
                   start.z + mul(kP2.z - start.z, o->drift)};
    if (daDemo_c::anmModel_c* m = o->animated.get()) m->anchor = anchor;
    camera_to_world(&anchor, &o->position);
    toward(&o->speed, show * kOne, rate * 256);
    o->alpha = static_cast<u8>(o->speed >> 12);
    return 1;
}

// ---- 4: letter page ----
s32 letter_page(void* t, const u8* a, s16 begin, s16) {
    CutsceneObject* o = as_cast(t);
    const u8 show = a[0], rate = a[1];
    daDemo_c::simpleModel_c* m = o->simple.get();
    if (first_frame(begin) && show) {
        if (m) m->anchor = {-0x5D00, 0x1800, -0x16000};
        o->rotation[0] = 0;
        o->rotation[1] = 0xB3C0;
        o->rotation[2] = 0;
        cutscene_letter_print();
    }
    if (m) camera_to_world(&m->anchor, &o->position);
    const bool arrived = toward(&o->speed, show * kOne, rate * 256);
    if (arrived && show == 0 && rate != 0) display_shadow(0) = static_cast<u16>(display_shadow(0) & ~0x800u);
    o->alpha = static_cast<u8>(o->speed >> 12);
    if (o->alpha || show) {
        const u32 e = o->alpha > 27 ? 16 : (o->alpha * 2560) >> 12;
        G2::SetBlendAlpha(kMainBlend, 8, 1, e, 16 - e);
    }
    return 1;
}

// ---- 5: raise or lower ----
s32 raise_lower(void* t, const u8* a, s16 begin, s16) {
    CutsceneObject* o = as_cast(t);
    if (a[0]) {
        if (first_frame(begin)) Sound::PlayBank2(23);
        toward(&o->position.y, 0xFA000, 0xA000);
        o->alpha = kCastAlphaFull;
    } else {
        if (first_frame(begin)) Sound::PlayBank2(22);
        if (toward(&o->position.y, 0x32000, 0x5000)) o->alpha = 0;
    }
    return 1;
}

s32 spin_sparkle(void* t, const u8*, s16, s16) {
    CutsceneObject* o = as_cast(t);
    o->rotation[1] = static_cast<u16>(o->rotation[1] + 1024);
    o->classVector = {0x3000, 0x3000, 0x3000};
    o->alpha = kCastAlphaFull;
    keep_emitters(o, {49, 50, 51}, 0);
    return 1;
}

s32 fade_in_glow(void* t, const u8*, s16 begin, s16) {
    CutsceneObject* o = as_cast(t);
    if (begin == 0) {
        if (tarko_state().frame == 0) o->speed = 0x10000;
        toward(&o->speed, 0x1F000, 995);
        o->alpha = static_cast<u8>(o->speed >> 12);
    }
    keep_emitters(o, {56, 57, 58}, 0x50000);
    return 1;
}

// ---- 8: descent with braking ----
s32 braking_descent(void* t, const u8*, s16 begin, s16) {
    CutsceneObject* o = as_cast(t);
    if (first_frame(begin)) o->emitters[0] = o->emitters[1] = o->emitters[2] = 0;
    if (o->position.y < 0x514000) {
        if (o->drift > 0x1A000) o->drift -= 0x2000;
    } else if (o->drift < 0x3C000) {
        o->drift += 0x5000;
    }
    if (daDemo_c::anmModel_c* m = o->animated.get(); m && m->entry == 0 && (o->ground & 1))
        daDemo_c::anmModel_c::SetAnimSet(m, cutscene_anim_set_table(), 1);
    o->position.y -= static_cast<fx32>((static_cast<s64>(o->drift) * 409 + 2048) >> 12);
    keep_emitters(o, {59, 60, 61}, 0x50000);
    return 1;
}

s32 clear_far_draw(void* t, const u8*, s16, s16) {
    as_cast(t)->actorFlags &= ~0x2u;
    return 1;
}

s32 place_bird(void* t, const u8* a, s16, s16) {
    CutsceneObject* o = as_cast(t);
    o->position = {s16_at(a) * kOne, s16_at(a + 2) * kOne, s16_at(a + 4) * kOne};
    for (int i = 0; i < 3; ++i) o->rotation[i] = o->motionAngle[i] = u16_at(a + 6 + 2 * i);
    o->speed = a[12] * kOne;
    o->classVector = {0xB33, 0xB33, 0xB33};
    if (daDemo_c::anmModel_c* m = o->animated.get()) {
        const u32 frames = m->anim.GetFrameCount();
        const u32 r = random12();
        m->anim.frame = static_cast<fx32>(((r * frames + 2048) >> 12) << 12);
    }
    return 1;
}

// ---- 11: steered flight ----
// The begin frame of the last steered flight that played its sound (shared by
// every cast member; a game word of the image, 0 meaning none).
struct SteerWords {
    s32 lastBegin;  // begin + 1
};
VX_IMAGE_BAND_OBJECT(SteerWords, vx_cast_steer_words, 16);
s32 steered_flight(void* t, const u8* a, s16 begin, s16 end) {
    CutsceneObject* o = as_cast(t);
    const u8 mode = a[0];
    const u16 frame = tarko_state().frame;
    if (frame == static_cast<u16>(begin)) {
        CutsceneCameraView view{};
        if (mode) o->speed = 0x19000 + static_cast<fx32>(random12()) * 10;
        if (cutscene_camera_view(&view)) Vec3::Add(&o->position, &o->position, &view.eye);
        if (begin > 700) o->position.y -= 0x96000;
        if (begin + 1 != vx_cast_steer_words.lastBegin) {
            Sound::PlayBank3(106, &o->position.x);
            vx_cast_steer_words.lastBegin = begin + 1;
        }
        return 1;
    }
    if (frame == static_cast<u16>(end)) {
        o->alpha = 0;
        return 1;
    }
    o->alpha = kCastAlphaFull;
    Vec3 target;
    s32 factor;
    if (mode) {
        const CutsceneFlightPoints* pts = cutscene_flight_points();
        if (!pts || !camera_to_world(&pts->steerTarget, &target)) return 1;
        factor = 8;
    } else {
        target = {-0x22A000, 0xBE4000, 0x2AE000};
        factor = 32;
    }
    const DistPitchYaw v = ToDistPitchYaw(&o->position, &target);
    ApproachAngle(&o->rotation[0], static_cast<u16>(v.pitch), factor, 0x4000, 0);
    ApproachAngle(&o->rotation[1], v.yaw, factor, 0x4000, 0);
    // The forward axis: the third column of the animated model's last
    // rotation (the one the cast's matrix step gave it; without a model, the
    // rotation the angles give).
    Matrix4x3 m;
    if (daDemo_c::anmModel_c* a = o->animated.get())
        m = a->transform;
    else
        RotateMtxYXZ(&m, o->rotation[0], o->rotation[1], o->rotation[2]);
    o->velocity = {mul(o->speed, m.m[0][2]), mul(o->speed, m.m[1][2]), mul(o->speed, m.m[2][2])};
    std::memcpy(o->motionAngle, o->rotation, sizeof o->rotation);
    return 1;
}

s32 anim_set(void* t, const u8* a, s16, s16) {
    if (daDemo_c::anmModel_c* m = as_cast(t)->animated.get())
        daDemo_c::anmModel_c::SetAnimSet(m, cutscene_anim_set_table(), a[0]);
    return 1;
}
s32 set_alpha(void* t, const u8* a, s16, s16) {
    as_cast(t)->alpha = a[0];
    return 1;
}
s32 head_for(void* t, const u8* a, s16, s16) {
    CutsceneObject* o = as_cast(t);
    const Vec3 target = {s16_at(a) * kOne, s16_at(a + 2) * kOne, s16_at(a + 4) * kOne};
    o->rotation[1] = o->motionAngle[1] = static_cast<u16>(Vec3_HorzAngle(&o->position, &target));
    o->horzSpeed = s16_at(a + 6);
    return 1;
}
s32 looping_sound(void* t, const u8* a, s16, s16) {
    CutsceneObject* o = as_cast(t);
    o->loopSound = Sound::PlayLoopingAt(o->loopSound, 3, u32_at(a), &o->position.x, 0);
    return 1;
}
s32 sound1(void* t, const u8* a, s16, s16) {
    Sound::PlayBody(1, u32_at(a), &as_cast(t)->position.x);
    return 1;
}

// ---- 20-23: the ending screens ----
s32 ending_start(void* t, const u8* a, s16, s16) {
    CutsceneObject* o = as_cast(t);
    o->mode = a[0];
    return ending_screen_start(o, a[0]) ? 1 : 0;
}
s32 ending_step(void* t, const u8* a, s16, s16) {
    CutsceneObject* o = as_cast(t);
    o->mode = a[0];
    ending_screen_step(o, a[0]);
    return 1;
}
s32 scroll_create(void* t, const u8*, s16, s16) { return ending_scroll_create(as_cast(t)) ? 1 : 0; }
s32 set_mode(void* t, const u8* a, s16, s16) {
    as_cast(t)->mode = a[0];
    return 1;
}

constexpr ScriptCommandRow kRows[kCastScriptCommands] = {
    {0x0210b708, "0210b708", 8, &path_flight},      {0x0210b678, "0210b678", 0, &circling_descent},
    {0x0210b618, "0210b618", 0, &fly_by},           {0x0210b620, "0210b620", 2, &hold_up},
    {0x0210b640, "0210b640", 2, &letter_page},      {0x0210b628, "0210b628", 1, &raise_lower},
    {0x0210b648, "0210b648", 0, &spin_sparkle},     {0x0210b8c0, "0210b8c0", 0, &fade_in_glow},
    {0x0210b900, "0210b900", 0, &braking_descent},  {0x0210b938, "0210b938", 0, &clear_far_draw},
    {0x0210b930, "0210b930", 13, &place_bird},      {0x0210b928, "0210b928", 1, &steered_flight},
    {0x0210b920, "0210b920", 1, &anim_set},         {0x0210b918, "0210b918", 1, &set_alpha},
    {0x0210b910, "0210b910", 8, &script_command_place}, {0x0210b908, "0210b908", 8, &head_for},
    {0x0210b750, "0210b750", 4, &script_command_sound3}, {0x0210b8f8, "0210b8f8", 4, &looping_sound},
    {0x0210b8f0, "0210b8f0", 4, &sound1},           {0x0210b8e8, "0210b8e8", 0, &script_command_remove},
    {0x0210b8e0, "0210b8e0", 1, &ending_start},     {0x0210b8d8, "0210b8d8", 1, &ending_step},
    {0x0210b8d0, "0210b8d0", 0, &scroll_create},    {0x0210b8c8, "0210b8c8", 1, &set_mode},
};

}  // namespace

const ScriptCommandRow* cast_script_command_rows() { return kRows; }

// Tests only: the steered flight's last begin frame forgotten.
void cast_commands_reset_for_tests() { vx_cast_steer_words.lastBegin = 0; }

// The letter: message 0 on engine A's BG3, one row down and one column in, in
// a block of tiles from 512 a little wider than the message (9/8, two tile
// rows a line), its first page printed through the message step.
void cutscene_letter_print() {
    constexpr int kMainText = 0;
    constexpr u16 kBlankTile = 767, kFirstTile = 512;
    constexpr u32 kMapStart = 33, kRowTiles = 32, kMostTiles = 31, kMostLines = 15;
    Text::ResetState();
    Text::ClearTextLayer(kMainText, 0x2000, kBlankTile);
    if (!Text::SelectMessage(0)) return;
    const MessageBank bank = message_bank();
    const u8* entry = bank.data + bank.entries;  // SelectMessage found it inside the bank
    const u32 width = u32(entry[4]) | u32(entry[5]) << 8;
    u32 tiles = (width * 9 + 63) / 64;
    tiles = tiles < 1 ? 1 : tiles > kMostTiles ? kMostTiles : tiles;
    TextState& t = text_state();
    const u32 lines = t.linesPerBox < kMostLines ? t.linesPerBox : kMostLines;
    t.tiles = static_cast<u8>(tiles);
    MessageBoxState& s = message_box_state();
    s.glyph_offset = static_cast<u8>(tiles);
    s.line_offset = 0;
    const TextMemory screen = text_layer_screen(kMainText);
    for (u32 i = 0; i < 2 * lines * tiles; ++i) {
        const u32 at = 2 * (kMapStart + (i / tiles) * kRowTiles + i % tiles);
        const u16 tile = static_cast<u16>(kFirstTile + i);
        if (screen.data && at + 2 <= screen.size) std::memcpy(screen.data + at, &tile, 2);
    }
    for (int n = 0; s.state < kMessageChoiceAcross && n < 1024; ++n) message_box_next(nullptr);
    BgOffsetCache::SetB(-17, -60);
    display_shadow(0) |= 0x0800;
}
