// src/camera: the game camera. The Camera is the process that follows an
// actor (the local player), keeps the eye and the look-at point and turns them
// each frame into the 3D engine's view and projection. What it does in a frame
// is its current camera state (an Init and a Main function held as console
// addresses and run through cam_state_dispatch); how far, how high and how
// fast it follows is its mode record, one 40-byte record of the .cammod table.
// The follow step that most states run as their Main is camera_follow.cpp;
// the helpers the framework shares with the player's code are
// camera_helpers.h. Calls the framework (process base, heaps, maths, collision
// checkers, particles, faders, 2D sprites and blending, the 3D set-up), the
// sound entry points, and through camera_services.h the Player, the Stage's
// globals, the level's tables and the game's data.
//
// Start: Camera::Create (the CAMERA's factory, profile 332) under the scene;
// its slot 0 runs InitResources, which enters state 0. Stop: the level's
// teardown runs CleanupResources and destroys the process. State: the record
// lives in the game heap; the state table, the global camera matrices and the
// follow trace's counter live in the image (a savestate carries them); the
// switches are read once. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/seats/camera_seat.h"
#include "hosting/types.h"
#include "src/framework/fbase.h"
#include "src/framework/fx_math.h"

struct dActor_c;

// One record of the .cammod table (33 records, little-endian).
struct CameraMode {
    s32 speedThreshold;     // 0: above it the follow step does not turn behind (times 1/sin)
    s32 distanceThreshold;  // 4: between the slow and the fast turn (times 1/sin)
    s32 heightLow;          // 8: lower bound of the eye height, a fraction of the distance
    s32 heightHigh;         // 12: upper bound
    s32 height;             // 16: the look-at point above the actor (times 1/cos)
    s32 lead;               // 20: the look-at point ahead of the actor (times 1/sin)
    s32 gapThreshold;       // 24: vertical gap below which the look-at point drops linearly
    s32 farDist;            // 28
    s32 nearDist;           // 32
    u16 fov;                // 36: half-angle of the field of view
    u16 flags;              // 38
};
static_assert(sizeof(CameraMode) == 40);
static_assert(offsetof(CameraMode, height) == 16 && offsetof(CameraMode, lead) == 20 &&
              offsetof(CameraMode, nearDist) == 32 && offsetof(CameraMode, fov) == 36 &&
              offsetof(CameraMode, flags) == 38);
using CameraModeParams = CameraMode;

inline constexpr u32 kCameraModes = 33;
inline constexpr u16 kModeNoWiden = 0x1, kModeVersusWiden = 0x2, kModeOnlyLeave4 = 0x4, kModeWallProbe = 0x8,
                     kModeKeepAreaMode = 0x10, kModeIgnoreAttributes = 0x20, kModeFixedOffsetSpeed = 0x40,
                     kModeHeightRatchet = 0x80, kModeKeepYawFar = 0x100;

// A camera state: its Init and Main as member-function pairs holding console
// addresses (adjustment 0); 0 is an empty function.
struct CameraState {
    u32 init;
    s32 initAdjust;
    u32 main;
    s32 mainAdjust;
};
static_assert(sizeof(CameraState) == 16);
inline constexpr u32 kCameraStates = 19;

// A level camera record (the level's kind-4 table).
struct CameraRecord {
    u8 kind;   // 0..7
    u8 param;  // 255 = none
    s16 x, y, z;  // whole units
    u16 word8;
    s16 angle;
    u16 word12;
};
static_assert(sizeof(CameraRecord) == 14);
static_assert(offsetof(CameraRecord, x) == 2 && offsetof(CameraRecord, angle) == 10);

// Camera flags.
inline constexpr u32 kCamUnderWater = 0x1, kCamWide = 0x2, kCamSnap = 0x4, kCamFrozen = 0x8, kCamLocked = 0x10,
                     kCamTurnLeft = 0x20, kCamTurnRight = 0x40, kCamFar = 0x80, kCamForced = 0x100,
                     kCamWallMet = 0x200, kCamPlacementFrozen = 0x400, kCamTouchButtons = 0x1000, kCamZoom = 0x2000,
                     kCamRestartAsked = 0x4000, kCamRestarting = 0x8000, kCamBandLow = 0x10000,
                     kCamBandHigh = 0x20000, kCamWallFollowed = 0x40000, kCamOcclusion = 0x80000;
// The names the framework helpers use for some of them.
inline constexpr u32 kCamFlagOn = kCamWide, kCamPlaced = kCamSnap, kCamWait = kCamZoom, kCamSaved = kCamRestartAsked,
                     kCamReturning = kCamRestarting, kCamMarkOn = kCamBandLow, kCamMarkOff = kCamBandHigh;

struct Camera : fBase_c {
    Matrix4x3 mViewMatrix;
    Vec3 mTarget;
    Vec3 mEye;
    Vec3 mFocus;
    Vec3 mTargetOffset;
    Vec3 mRestartTarget, mRestartEye;
    Vec3 mPrevTarget, mPrevEye;
    Vec3 mWallHitPos, mWallNormal;
    fx32 mAspect, mNear, mFar;
    fx32 mInvSinFov, mInvCosFov;
    u8 mViewport[4];  // x1, y1, x2, y2
    P32<dActor_c> mOwner;
    P32<dActor_c> mTalkTarget;
    P32<dActor_c> mLookAtActor;
    P32<Vec3> mTargetPtr;
    Vec3 mLookAtPos;
    fx32 mLookAtDist, mLookAtBlend;
    fx32 mShake;
    P32<const CameraState> mState;
    P32<const CameraMode> mMode;
    P32<const CameraMode> mAreaMode;
    P32<const CameraRecord> mAreaRecord;
    P32<Vec3> mFixedPoint;
    P32<const u8> mTargetPath, mEyePath;
    u32 mFlags;
    u32 mLoopSound, mAmbient1, mAmbient2;
    u32 mLastTurnKey;
    s32 mZoomBlend;
    s32 mPathProgress;
    s32 mScriptHeight, mScriptSpeed;
    u16 mRoll, mFov;
    u16 mYaw;
    s16 mPitch;
    s16 mViewYaw, mAreaYaw, mTurnYaw, mHeading;
    s16 mYawOffset;
    u16 mTiltPhase;
    s16 mTiltAmp;
    s16 mFovWobbleAmp, mFovWobbleDecay, mFovWobblePhase, mFovWobbleStep;
    s16 mRepeatTimer;
    s16 mPathNode;
    s16 mScriptYawRef;
    s16 mStickGain;
    u16 mTurnTarget;
    s16 mTurning;
    s16 mScriptPitch, mScriptYaw;
    u8 mStateStep;
    u8 mPathIndex;

    // ---- The process ----

    // Allocates the camera from the game heap (zeroed), constructs its base,
    // sets the view's 3x3 part to identity and installs the camera's table;
    // null when the heap has no room. The CAMERA's factory.
    static Camera* Create();
    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // Slots 6 and 9 under the whole-frame gate: the camera's own step and view
    // only while the whole-frame flag is raised (else 1); the view then calls
    // the host's camera-render hook when one is installed.
    s32 GatedBehavior();
    s32 GatedRender();

    // ---- States and modes ----

    // 0 while the state is locked (flag 0x10); else the state's Init's answer.
    u32 SetState(const CameraState* state);
    u32 RunStateInit();
    u32 RunStateMain();
    void SetModeParams(u32 n);
    // The reciprocals of the angle's sine and cosine and the view clipper's
    // frustum; an angle whose sine or cosine is 0 keeps the last view.
    void SetFov(u16 angle);
    void SetProjection(u16 angle) { SetFov(angle); }
    u32 ApplyView();
    bool IsUnderWater() const { return mFlags & kCamUnderWater; }
    void PauseView(Vec3* target, Vec3* eye, u16* fov) const;
    void RestartStep();

    // ---- The state functions (each answers 1) ----

    u32 InitBoot();
    template <u32 Mode> u32 InitWithMode() {
        SetModeParams(Mode);
        return 1;
    }
    u32 InitBehindView();
    u32 BehindViewStep();
    u32 InitTransition();
    u32 TransitionStep();
    u32 InitFirstPerson();
    u32 FirstPersonStep();
    u32 InitLookAtPoint();
    u32 LookAtPointStep();
    u32 InitForcedFollow();
    u32 ForcedFollowStep();
    u32 InitLookAtExit();
    u32 LookAtExitStep();
    u32 InitStickView();
    u32 StickViewStep();
    u32 InitFrontView();
    u32 FrontViewStep();
    u32 InitTurnBehind();
    u32 TurnBehindStep();
    u32 FollowStep();

    // ---- Helpers of the states ----

    // The eye-target distance approaches d and the eye is placed on the line
    // of mYaw and mPitch; whether the distance arrived.
    bool OrbitAtDistance(fx32 d);
    // mTarget approaches the point and the angles approach yaw and pitch;
    // true only when all three arrived.
    bool ApproachView(const Vec3* point, u16 yaw, s16 pitch);
    void KeepEyeAboveFocus();
    s32 StickX() const;
    s32 StickY() const;

    // ---- The follow step's terms (camera_follow.cpp, camera_placements.cpp) ----

    fx32 SelectArea(const Vec3* focus, const CameraRecord** area, const CameraMode** mode,
                           bool* look_at);
    bool SelectModeByAttribute(u32 attribute, const CameraRecord* record, const Vec3* focus,
                                      const CameraMode** mode, bool* look_at);
    fx32 PlaceTarget(const Vec3* focus, fx32 base, const CameraMode* mode, fx32 speed);
    bool AvoidOcclusion();
    void ForceHeightBand(s32* low, s32* high) const;
    bool NearSlotActor() const;
    void TurnTowardArea(const CameraRecord* record, fx32 speed);
    void TurnModeStep(const CameraRecord* record);
    void PlacePivotFixed(const CameraRecord* record, fx32 base);
    void PlacePivotBehind(const CameraRecord* record, fx32 base);
    void PlaceOnPath(const CameraRecord* record);

    // ---- The framework's helpers (camera_helpers.cpp) ----

    fx32 ScaleByInvCos(fx32 a) const;
    fx32 ScaleByInvSin(fx32 a) const;
    void InitView();
    void SetDefaults() { InitView(); }
    void PlaceBehindFollowed();
    void PlaceBehindOwner() { PlaceBehindFollowed(); }
    // Hands the camera to a script: from now on it takes its eye and target
    // from the script's two vectors (the frozen flag; clearing it gives the
    // normal camera back), and a screen blend the star-wipe override still
    // holds is let go.
    void EnterScriptMode();
    // The script mode's eye and target of the game's camera: the three words
    // of the vector are copied in (nothing without a camera).
    static void SetScriptEye(const Vec3* eye);
    static void SetScriptTarget(const Vec3* target);
    void FollowStepFree();
    void ConfigureChecker(struct dBgCh* checker) const;
    s32 UpdateViewAngles();
    void KeepTargetOffset();
    void SyncFocus() { KeepTargetOffset(); }
    void Translate(const Vec3* v);
    void SaveViewPoints();
    void SaveViewForRestart() { SaveViewPoints(); }
    void StartWobble();
    u32 StateInitMode7();
    void MarkForPlayer(u32 player, u32 flag);
    void FlagOffWithSound(u32 player);
    u32 FlagOnWithSound(u32 player);
    u32 SwitchToState1(u32 player);
    u32 SwitchToState2(u32 player);
    u32 SwitchToState3(u32 player);
    u32 SwitchToState4(u32 player);
    u32 SwitchToState5(u32 player);
    u32 SwitchToState6(u32 player);
    u32 SwitchToState9(u32 player);
    u32 SwitchToState13(u32 player, Vec3* target);
    u32 SwitchToState16(u32 player);
    u32 SwitchToState18(u32 player);
    static void SetInputYaw(u16 yaw);

    // ---- The cutscene commands' helpers (camera_script_path.cpp) ----

    // The eye orbits the owner: its distance approaches dist by distFraction,
    // its pitch and yaw approach the goals by their divisors (0: it stays).
    void ScriptOrbit(fx32 dist, fx32 distFraction, s16 pitch, s32 pitchDivisor, u16 yaw,
                            s32 yawDivisor);
    // Takes angle as the scripted yaw reference when the heading from the
    // focus to the eye lies more than limit from it; the difference.
    s16 ScriptYawCheck(u16 angle, s32 limit);
    // Runs the eye path, then the target path, on the one node and progress;
    // 1 when neither moved.
    u32 StepScriptPaths();
    void ResetScriptPath();
    // A wobble of the field of view; a weaker one never replaces a stronger.
    void StartFovWobble(s16 amp, s16 decay, s16 step);
};
static_assert(sizeof(Camera) == 0x1A8);
// Not standard-layout (a base with fields of its own): offsetof is only
// conditionally supported; g++ and clang both give the plain layout.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Camera, mViewMatrix) == 0x50 && offsetof(Camera, mTarget) == 0x80 &&
              offsetof(Camera, mEye) == 0x8C && offsetof(Camera, mAspect) == 0xF8 &&
              offsetof(Camera, mViewport) == 0x10C && offsetof(Camera, mOwner) == 0x110 &&
              offsetof(Camera, mState) == 0x138 && offsetof(Camera, mFlags) == 0x154 &&
              offsetof(Camera, mRoll) == 0x178 && offsetof(Camera, mYaw) == 0x17C &&
              offsetof(Camera, mStateStep) == 0x1A6);
#pragma GCC diagnostic pop

// The object as the game camera, or null when it is not one (its table word
// is not the camera's table).
Camera* as_game_camera(void* object);

// ---- The state table and its dispatch ----

// The 19 states as the program's own data (76 words in the image): record k is
// camera state k.
CameraState* camera_states();
const CameraState* camera_state(u32 k);
// Writes the 76 words from the state table's rows.
void camera_state_table_fill();
// Runs the host function of a state function's console address; an address
// outside the table prints "  [cam] unhosted camera state fn 0x%08x (no-op)"
// and answers 1.
u32 cam_state_dispatch(Camera* c, u32 address);
// How many distinct state addresses the table hosts (29), and whether one is.
u32 cam_state_address_count();
bool cam_state_hosted(u32 address);

// The mode record n of the .cammod table; null outside it or without the
// game's data.
const CameraMode* camera_mode(u32 n);

// The global camera matrix, its inverse and the camera's world position (the
// inverse's translation): game words in the image, so a savestate carries them.
struct CameraGlobalView {
    Matrix4x3 matrix;
    Matrix4x3 inverse;
    Vec3 position;
};
CameraGlobalView& camera_global_view();
// Copies the view into the global camera matrix and its world position from
// the inverse.
void SetGlobalViewMatrix(const Matrix4x3* m);

// Saves the view for the glide back on the game's camera; nothing while there
// is none (the look-at-point and stick-view states call it when entered).
void camera_save_view_points();

// ---- The layout in the image ----

// Where the game data put the camera-mode table and its runs (records 10 and
// 24 by their symbols), and where the image holds the camera's record pieces
// and communication words: what the layout check proves at boot. Not hosted
// without the table.
struct RomdataBuild;
CameraLayout camera_layout_of(const RomdataBuild& build);
