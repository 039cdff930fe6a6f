// The villain of the fire-sea arena (Gorrak): the part of its record its leap
// back onto the arena, its intro camera and the fire that leaves it a cap
// read and write, and those steps;
// the file references of its first stage's module. The rest of the class
// (its landing test, fall-off reaction, animation change and matrices) is its
// stage module's, reached through villain_services.h: its row is marked
// unbuilt, and those four are its idle members (gorrak.cpp).
//
// Start: none. Stop: none. State: the villain's own fields. Game thread only.
#pragma once

#include "hosting/types.h"
#include "hosting/units/hosting_unit.h"
#include "src/framework/actor.h"
#include "src/framework/module_files.h"
#include "src/models/model.h"

struct Gorrak : dActor_c {
    ModelAnim body;          // the body model; its animation's frame is read here
    fx32 floorHeight;
    u16 actionTimer;
    u16 secondCounter;
    fx32 centreDistance;     // horizontal distance from the arena centre
    u16 yawToCentre;         // the yaw from the villain toward the centre
    u8 fightMode;            // 0, 1 or 2 (the stage sets it)
    s32 action;
    s32 actionArgument;
    u32 arenaSerial;
    u32 flags;               // bit 0x10000 while the leap runs
    u8 leapPhase;            // 0 spin, 1 take-off, 2 flight, 3 landed
    u8 hideLatch;
    u8 oneFrame;
    u8 capOut;               // a cap a fire left is in the level
    // The intro camera's two points (the look point and the eye point), its
    // step (0-4) and the frames it counts.
    Vec3 cameraLook;
    Vec3 cameraEye;
    u8 cameraStep;
    u8 cameraWait;

    // One frame of the leap from below the arena back onto it. Returns 1.
    s32 StepLeapIn();
    // One frame of the intro camera (FireSeaCamera_Step).
    s32 UpdateIntroCamera();
};

// One step of the villain's intro camera around it and the closest player,
// by its camera step: 0 takes the camera and sets its two points, 1 lets the
// look point settle until the player has stood 30 frames, 2 draws both points
// toward the villain, 3 looks at its front and answers 1 once the camera's
// look point is there, 4 gives the camera back. 1 without a player, else 0.
s32 FireSeaCamera_Step(Gorrak* villain);
inline s32 Gorrak::UpdateIntroCamera() { return FireSeaCamera_Step(this); }

// The first villain stage's module's last static initialiser, the module data
// its classes' rows name: shared references to files 1621 and 1622 (handles of
// the file table), in this order, each with its exit-time release on the
// game's destructor chain; made once by its set-up (the seat builder of a row
// that names it runs it first).
using Ov043Files = RowModuleData<NoModule, FileNumbers<1621, 1622>>;
// The module's reference made from one of those handles (null for others, or
// before the static initialiser ran).
inline SharedFilePtr* villain_stage_file(u16 handle) { return ModuleDataUnit<Ov043Files>::file_of(handle); }

inline constexpr u16 kGorrakProfile = 279;
inline constexpr u32 kGorrakLeapFlag = 0x10000;
inline constexpr u16 kGorrakFireSeaArena = 166;
inline constexpr u32 kGorrakTakeOffAnim = 11, kGorrakLeapSound = 177;
inline constexpr fx32 kGorrakGroundDepth = 0x7D0000, kGorrakProbeRise = 0x96000, kGorrakHideDepth = 0x3E8000;
inline constexpr fx32 kGorrakRimRadius = 0xED8000;

// The villain's row. Its actor is not hosted yet (the row lists no id): only
// the methods the built leap calls by name stand, idle.
struct Gorrak_row : UnitRow {
    using cls = Gorrak;
    static constexpr Unbuilt unbuilt{"Gorrak"};
};
