// The camera process: its construction, its slot operations (InitResources,
// CleanupResources, Behavior, Render), the view (projection, look-at, the
// global camera matrices), the pause view and the restart glide, the script's
// hold, and the camera as the rest of the program reads and asks it (its
// fields, the player's follow and shake requests, the name tags' matrices).
#include "src/camera/camera.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "hal/boot/boot_services.h"
#include "hal/boot/small_game_routines_services.h"
#include "hal/sdat/sound.h"
#include "hosting/image_band.h"
#include "hosting/seats/camera_seat.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/stage_camera_services.h"
#include "hosting/seats/stage_frame_services.h"
#include "qvo/io/io.h"
#include "render/gx/gx_engine.h"
#include "render/twod/twod_services.h"
#include "src/camera/camera_helpers.h"
#include "src/camera/camera_row.h"
#include "src/camera/camera_services.h"
#include "src/fader/fader.h"
#include "src/framework/actor.h"
#include "src/framework/actor_services.h"
#include "src/framework/heap.h"
#include "src/framework/scene_services.h"
#include "src/g3d/g3.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/particle/particle_engine.h"
#include "src/particle/particle_manager.h"
#include "src/particle/particle_manager_services.h"
#include "src/player/player_services.h"
#include "src/twod/g2_blend.h"
#include "src/twod/twod_game.h"

namespace {

VX_IMAGE_BAND_OBJECT(CameraGlobalView, vx_camera_global_view, 112);

constexpr fx32 kMoved = 4096;  // 1.0: less movement than this keeps the view
constexpr u32 kModeScope = 24;
constexpr fx32 kNoWater = static_cast<fx32>(0x80000000u);

const CameraFixedData* fixed() { return camera_fixed_data(); }

CameraStageView stage() { return camera_stage_view(); }

bool dialog_or_pause(const CameraStageView& s) {
    return s.pauseOpen || s.starSaveOpen || s.exitDialogOpen || s.messageOpen;
}

constexpr u16 kPlayerProfile = 191;

bool is_player(const dActor_c* a) { return a && a->profileId == kPlayerProfile; }

// The persistent ambient emitters at the camera's world position: emitting or
// held (no new particles) as the level asks.
void keep_emitter(u32* handle, u32 effect, const Vec3& at, bool emitting) {
    *handle = dPa_c::SpawnOrMove(*handle, effect, at.x, at.y, at.z, nullptr, nullptr);
    if (ParticleEmitter* e = dPa_c::GetEmitter(*handle)) {
        if (emitting)
            e->state &= ~kEmitterPaused;
        else
            e->state |= kEmitterPaused;
    }
}

void ambient_emitters(Camera* c) {
    const Vec3& p = vx_camera_global_view.position;
    const Vec3 at{p.x * 8, p.y * 8, p.z * 8};
    switch (game_current_level()) {
    case 10:
    case 19:
        keep_emitter(&c->mAmbient1, 274, at, true);
        break;
    case 8:
    case 18:
    case 21:
    case 30:
        keep_emitter(&c->mAmbient1, 188, at, c->IsUnderWater());
        break;
    case 49:
        keep_emitter(&c->mAmbient1, 134, at, true);
        keep_emitter(&c->mAmbient2, 135, at, true);
        break;
    default:
        break;
    }
}

void under_water_flag(Camera* c) {
    dActor_c* owner = c->mOwner.get();
    CameraPlayerView v{};
    if (!is_player(owner) || !camera_player_view(owner, &v)) return;
    const fx32 water = water_height();
    if (water == kNoWater) {
        c->mFlags &= ~kCamUnderWater;
        return;
    }
    const fx32 line = water - 16 * sin_of(static_cast<u16>(c->mPitch));
    if (c->mFlags & kCamUnderWater) {
        if (c->mEye.y > line) c->mFlags &= ~kCamUnderWater;
    } else if ((v.inWater || v.sunk) && c->mEye.y <= line) {
        c->mFlags |= kCamUnderWater;
    }
}

// The camera records of kind 7: the last one is the camera's fixed point.
void take_fixed_point(Camera* c) {
    u32 count = 0;
    const u8* table = camera_point_table(&count);
    for (u32 i = 0; table && i < count; ++i) {
        const auto* r = reinterpret_cast<const CameraRecord*>(table + sizeof(CameraRecord) * i);
        if (r->kind != 7) continue;
        if (!c->mFixedPoint) {
            auto* p = static_cast<Vec3*>(Memory::operator_new(sizeof(Vec3)));
            if (!p) return;
            c->mFixedPoint = p;
        }
        *c->mFixedPoint = Vec3{fx32{r->x} << 12, fx32{r->y} << 12, fx32{r->z} << 12};
    }
}

void draw_sprite(const void* def, s32 x, s32 y) {
    if (def) OAM::DrawSprite(0, def, x, y, -1, -1, 4096, 4096, 0, 0);
}

}  // namespace

// ---- Construction and the slots ----

Camera* Camera::Create() {
    void* memory = Memory::operator_new(sizeof(Camera));
    if (!memory) return nullptr;
    auto* c = static_cast<Camera*>(new (memory) fBase_c);
    for (int i = 0; i < 3; ++i) c->mViewMatrix.m[i][i] = 4096;
    seat_bind(c, camera_table());
    return c;
}

fBase_c* camera_create() { return Camera::Create(); }

const ProcessSeat& camera_table() { return ProcessUnit<Camera_row>::table(); }
void camera_seat() { ProcessUnit<Camera_row>::seat(); }
void camera_gated_seat() { ProcessUnit<Camera_row>::put_over<Camera_row::gated>(); }

s32 Camera::GatedBehavior() {
    if (!k1_whole_frame_raised()) return 1;
    return Camera_Behavior(this);
}
s32 Camera::GatedRender() {
    if (!k1_whole_frame_raised()) return 1;
    const s32 r = Camera_Render(this);
    if (hostcam_render_hook_installed()) hostcam_render_hook(this);
    return r;
}

Camera* as_game_camera(void* object) {
    if (!object || *static_cast<const u32*>(object) != camera_table().address()) return nullptr;
    return static_cast<Camera*>(object);
}

s32 Camera::InitResources() {
    take_fixed_point(this);
    mZoomBlend = 0;
    const int local = GetLocalPlayerIndex();
    mOwner = static_cast<dActor_c*>(game_player_actor(local));
    if (const dActor_c* owner = mOwner.get()) SetCurrentArea(owner->area);
    mTalkTarget = nullptr;
    mLookAtActor = nullptr;
    SetState(camera_state(0));
    if (param != 15) {
        u32 count = 0;
        camera_point_table(&count);
        if ((param & 0xFF) >= count)
            std::fprintf(stderr,
                         "[cam] the camera setting names camera record %u, the level has %u -- the eye stays behind the player\n",
                         param & 0xFF, count);
    }
    SetDefaults();
    if ((stage().headerFlags & 1) && mOwner.get() == game_player_actor(local)) {
        const CameraMode* area = mAreaMode.get();
        if (!area || !(area->flags & kModeNoWiden)) {
            mFlags |= kCamWide;
            Sound::PlayBank2(7);
        }
    }
    return Render();
}

s32 Camera::CleanupResources() {
    if (Vec3* p = mFixedPoint.get()) Memory::operator_delete(p);
    mFixedPoint = nullptr;
    return 1;
}

s32 Camera::Behavior() {
    const CameraStageView s = stage();
    mPrevTarget = mTarget;
    mPrevEye = mEye;
    mFlags &= ~kCamTouchButtons;
    if (mAreaMode.get() != camera_mode(22)) mFlags &= ~(kCamTurnLeft | kCamTurnRight);

    if ((mFlags & kCamFrozen) || s.entryEventPending) {
        if (mFlags & (kCamRestartAsked | kCamRestarting)) {
            mFlags &= ~(kCamRestartAsked | kCamRestarting);
            SetState(camera_state(0));
        }
        UpdateViewAngles();
        SyncFocus();
    }

    if (!dialog_or_pause(s) && !(s.eventFlags & 0x40000000)) {
        if (!s.entryEventPending) {
            // 136/4096 of the difference a frame, rounded, with no limit and no
            // least step: the blend settles within a few units of its goal.
            ApproachValueSmooth(&mZoomBlend, (mFlags & kCamZoom) ? 4096 : 0, 136, 0x7FFFFFFF, 0);
            RunStateMain();
            if (mShake != 0) {
                s32 v = mShake;
                ApproachLinear(&v, 0, 4096);
                mShake = -v;
            }
            if (mTiltAmp != 0) {
                ApproachLinearShort(&mTiltAmp, 0, 16);
                mTiltPhase = static_cast<u16>(mTiltPhase + 0x3000);
                if (mTiltAmp == 0) mTiltPhase = 0;
            }
        }
        if (mFovWobbleAmp != 0) {
            mFovWobblePhase = static_cast<s16>(mFovWobblePhase + mFovWobbleStep);
            ApproachLinearShort(&mFovWobbleAmp, 0, mFovWobbleDecay);
        }
        ambient_emitters(this);
    }

    under_water_flag(this);

    mFlags &= ~(kCamSnap | kCamWallMet | kCamBandLow | kCamBandHigh | kCamWallFollowed);
    if (mLookAtActor) {
        mFlags |= kCamSnap;
        mLookAtActor = nullptr;
    }
    mTalkTarget = nullptr;
    SetInputYaw(static_cast<u16>(mYaw + mYawOffset));
    ApproachLinearShort(&mYawOffset, 0, 1024);
    return 1;
}

s32 Camera::Render() {
    const CameraStageView s = stage();
    const bool still = Vec3::Dist(&mTarget, &mPrevTarget) < kMoved && Vec3::Dist(&mEye, &mPrevEye) < kMoved;
    Vec3 target = still ? mPrevTarget : mTarget;
    Vec3 eye = still ? mPrevEye : mEye;
    u16 fov = mFov;
    u16 roll = mRoll;

    if (!s.entryEventPending && !(mFlags & kCamFrozen)) {
        const CameraFixedData* f = fixed();
        if (mMode.get() && mMode.get() == camera_mode(kModeScope)) {
            draw_sprite(f ? f->scopeSprite : nullptr, 128, 96);
            G2::SetBlendAlpha(kMainBlend, 0x10, 0x2F, 12, 6);
        } else {
            if (mFlags & kCamTurnLeft) draw_sprite(f ? f->turnSprite[0] : nullptr, 20, 96);
            if (mFlags & kCamTurnRight) draw_sprite(f ? f->turnSprite[1] : nullptr, 236, 96);
        }
    }
    if (mZoomBlend != 4096) fov = static_cast<u16>(fov + (((2730 - s32{fov}) * mZoomBlend + 0x800) >> 12));
    if (s.pauseOpen && !s.starSaveOpen && !s.exitDialogOpen) PauseView(&target, &eye, &fov);

    target.y += mShake;
    eye.y += mShake;
    roll = static_cast<u16>(roll + ((s32{mTiltAmp} * sin_of(mTiltPhase) + 0x800) >> 12));
    if (mFovWobbleAmp != 0) {
        const s32 wave = (cos_of(static_cast<u16>(mFovWobblePhase)) * 864 + 0x800) >> 12;
        fov = static_cast<u16>(fov + ((s32{mFovWobbleAmp} * wave * 16) >> 16));
    }
    SetFov(fov);

    const u8* v = mViewport;
    io_write(g3reg::VIEWPORT, u32(v[0]) | u32(v[1]) << 8 | u32(v[2]) << 16 | u32(v[3]) << 24, 4);
    const CameraFixedData* f = fixed();
    const fx32 scale = game_current_level() == 40 ? 16 : (f && f->projectionScale ? f->projectionScale : 4096);
    G3::Perspective(sin_of(fov), cos_of(fov), mAspect, mNear, mFar, scale, true, nullptr);

    for (fx32* w : {&target.x, &target.y, &target.z, &eye.x, &eye.y, &eye.z}) *w = (*w + 4) >> 3;
    static const Vec3 kPlainUp{0, 4096, 0};
    const bool above = eye.x == target.x && eye.z == target.z;
    const Vec3* up = f ? &f->up[above ? 1 : 0] : &kPlainUp;
    // An eye on the target has no line of sight: the last view stays.
    if (!Vec3_Equal(&eye, &target)) {
        Mtx43::LookAt(&eye, up, &target, true, &mViewMatrix);
        if (roll != 0) Mtx43::RotateZ(&mViewMatrix, roll);
    }
    return static_cast<s32>(ApplyView());
}

// ---- The view ----

void Camera::SetModeParams(u32 n) { mMode = camera_mode(n); }

void Camera::SetFov(u16 angle) {
    const fx32 s = sin_of(angle), co = cos_of(angle);
    // A script may set any angle: one without a sine or a cosine keeps the
    // reciprocals and the frustum of the last view.
    if (s == 0 || co == 0) return;
    mInvSinFov = FxDiv(4096, s);
    mInvCosFov = FxDiv(4096, co);
    Clipper::SetPerspective(&global_frustum(), mAspect, angle, mNear, mFar);
}

u32 Camera::ApplyView() {
    SetGlobalViewMatrix(&mViewMatrix);
    return 1;
}

CameraGlobalView& camera_global_view() { return vx_camera_global_view; }

s32* game_camera_matrix() { return &vx_camera_global_view.matrix.m[0][0]; }
s32* game_camera_matrix_inverse() { return &vx_camera_global_view.inverse.m[0][0]; }

void SetGlobalViewMatrix(const Matrix4x3* m) {
    CameraGlobalView& g = vx_camera_global_view;
    std::memcpy(&g.matrix, m, sizeof g.matrix);
    if (Mtx43::Inverse(&g.matrix, &g.inverse) == 0)
        g.position = Vec3{g.inverse.m[3][0], g.inverse.m[3][1], g.inverse.m[3][2]};
}

void Camera::PauseView(Vec3* target, Vec3* eye, u16* fov) const {
    const Vec3* fixed_point = mFixedPoint.get();
    if (!fixed_point) return;
    const s8 level = game_current_level();
    if (level == 21 && mFocus.y < 0) return;
    Vec3 t{fixed_point->x, (fixed_point->y + mFocus.y) / 2, fixed_point->z};
    const u16 h = static_cast<u16>(Vec3_HorzAngle(&t, &mFocus));
    Vec3 e{mFocus.x + static_cast<fx32>((s64{sin_of(h)} * 22704000 + 0x800) >> 12), mFocus.y + 9402000,
           mFocus.z + static_cast<fx32>((s64{cos_of(h)} * 22704000 + 0x800) >> 12)};
    const CameraFixedData* f = fixed();
    if (f && (level == 6 || level == 21)) {
        const CameraRect& r = f->pauseRect[level == 6 ? 0 : 1];
        e.x = e.x < r.minX ? r.minX : e.x > r.maxX ? r.maxX : e.x;
        e.z = e.z < r.minZ ? r.minZ : e.z > r.maxZ ? r.maxZ : e.z;
    }
    *target = t;
    *eye = e;
    *fov = 3640;
    Clipper::SetPerspective(&global_frustum(), mAspect, 3640, mNear, mFar);
    const_cast<Camera*>(this)->mFlags &= ~kCamUnderWater;
}

void Camera::RestartStep() {
    const bool target = Vec3_SmoothApproach(&mTarget, &mRestartTarget);
    const bool eye = Vec3_SmoothApproach(&mEye, &mRestartEye);
    if (target && eye) mFlags &= ~kCamRestarting;
    UpdateViewAngles();
}

// The camera's world position as the Stage's skybox follows it.
const fx32* game_camera_position() { return &camera_global_view().position.x; }

// The current camera's look-at point, for the render gate's distance test.
const fx32* current_camera_look_at() {
    auto* c = static_cast<Camera*>(game_current_camera());
    return c ? &c->mTarget.x : nullptr;
}

// The current camera as the player's step reaches it, and its one-frame
// look-at request (the camera snaps its next placement to it).
void* current_camera() { return game_current_camera(); }
void camera_player_request_set(void* camera, void* player) {
    if (Camera* c = as_game_camera(camera)) c->mLookAtActor = static_cast<dActor_c*>(player);
}

// The host entry by which two camera states save the game camera's view for
// the glide back: nothing while there is no game camera.
void camera_save_view_points() {
    if (Camera* c = as_game_camera(game_current_camera())) c->SaveViewPoints();
}

// The camera's fields as the 3D set-up reads and writes them.
fx32 camera_aspect(const Camera* c) { return c->mAspect; }
fx32 camera_near(const Camera* c) { return c->mNear; }
fx32 camera_far(const Camera* c) { return c->mFar; }
u16 camera_view_angle(const Camera* c) { return c->mFov; }
const Matrix4x3* camera_view_matrix(const Camera* c) { return &c->mViewMatrix; }
void camera_angle_reciprocals_set(Camera* c, fx32 sin_reciprocal, fx32 cos_reciprocal) {
    c->mInvSinFov = sin_reciprocal;
    c->mInvCosFov = cos_reciprocal;
}

// ---- The script's hold ----

void Camera::EnterScriptMode() {
    mFlags |= kCamFrozen;
    ReleaseStageWipeOverride();
}

void Camera::SetScriptEye(const Vec3* eye) {
    if (Camera* c = as_game_camera(game_current_camera())) c->mEye = *eye;
}

void Camera::SetScriptTarget(const Vec3* target) {
    if (Camera* c = as_game_camera(game_current_camera())) c->mTarget = *target;
}

// ---- What the player asks of the camera ----

// The camera's answer to a change of the local player's state: it enters its
// player-following state (7), unless it is there already; a locked camera
// refuses.
void camera_follow_player(void* camera) {
    Camera* c = as_game_camera(camera);
    const CameraState* follow = camera_state(7);
    if (!c || !follow || c->mState.get() == follow) return;
    c->SetState(follow);
}

namespace {

constexpr s64 kShakeFactor = 9;
constexpr fx32 kShakeMost = 12 * 4096;

}  // namespace

// The camera's shake by a point's nearness (a landing, a pound, a falling
// giant): within the radius the shake strength 9 x radius / distance (at most
// 12.0) replaces the current camera's shake when it is stronger.
void camera_shake_by_proximity(const Vec3* at, fx32 radius) {
    Camera* camera = as_game_camera(game_current_camera());
    if (!camera || !at) return;
    const fx32 d = Vec3::Dist(&camera->mEye, at);
    if (d >= radius) return;
    s64 strength = d > 0 ? kShakeFactor * s64(radius) * 4096 / d : kShakeMost;
    if (strength > kShakeMost) strength = kShakeMost;
    if (fx32(strength) > camera->mShake) camera->mShake = fx32(strength);
}

// The frame's camera matrices as the name tags read them: the view the game
// camera published (the global camera matrix its Render sets), the
// projection and the viewport that Render loaded into the 3D engine. None
// while the scene has no game camera.
bool frame_camera_matrices(s32 view[12], float projection[16], int viewport[4]) {
    if (!as_game_camera(game_current_camera())) return false;
    const Matrix4x3& m = camera_global_view().matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) view[r * 3 + c] = m.m[r][c];
    gx_get_projection(projection);
    gx_get_viewport(&viewport[0], &viewport[1], &viewport[2], &viewport[3], nullptr);
    return viewport[2] > 0 && viewport[3] > 0;
}
