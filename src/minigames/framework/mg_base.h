// The minigame scene base dScMgBase_c: every minigame scene (ids 361..390)
// derives from it. It owns the framework's part of a minigame: the pause
// panel's fields, the flow holder that runs after a round, the score fields,
// the music rule and the screen set-up, and it keeps itself as the current
// minigame while it lives. Its table has 36 slots: the 18 process slots and
// 18 of the framework (round start, graph hooks, panel, screens, canvas).
//
// Start: a game's factory constructs it (dScMgBase_c::Construct), then the
// process phases run slots 1, 0, 2. Stop: slots 4, 3, 5 and the destructor
// (dScMgBase_c::Destroy). State: the scene record (game heap); the framework's
// words (current minigame, work buffer, graph callback object) live in the
// console image (mg_framework_words). Game thread only.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/slots.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/framework/scene.h"
#include "src/minigames/framework/th_icon.h"

struct dScMgBase_c;

// ---- The 36-slot interface ----

struct MgBaseInterface : ProcessInterface {};
using MgBaseSeat = Seat<MgBaseInterface, 36>;
static_assert(sizeof(MgBaseSeat) == 36 * 4);

namespace mg_slot {
// Slots 0..17 are the process slots of hosting/seats/slots.h.
using StartRound = Slot<MgBaseInterface, 18, void(s32 mode)>;
using CanStartRound = Slot<MgBaseInterface, 19, s32(s32 mode)>;
using OnNewRecord = Slot<MgBaseInterface, 20, s32()>;
using GetScoreBand = Slot<MgBaseInterface, 21, s32()>;
using GraphHook1 = Slot<MgBaseInterface, 22, s32()>;
using GraphHook0 = Slot<MgBaseInterface, 23, s32()>;
using SyncResultsPanel = Slot<MgBaseInterface, 24, s32()>;
using IsPlaying = Slot<MgBaseInterface, 25, s32()>;
// 0 a plain 2D minigame, 1 the single-screen 3D base, 2 the dual-screen one.
using GetSceneKind = Slot<MgBaseInterface, 26, s32()>;
// Opens the pause panel.
using OnHitByMegaChar = Slot<MgBaseInterface, 27, void()>;
// Closes the pause panel.
using CloseResults = Slot<MgBaseInterface, 28, void()>;
using ShowResultsPanel = Slot<MgBaseInterface, 29, void()>;
using HideResultsPanel = Slot<MgBaseInterface, 30, void()>;
using SetupSubScreenBg = Slot<MgBaseInterface, 31, void()>;
using SetupMainScreenBg = Slot<MgBaseInterface, 32, void()>;
using SetupScreens = Slot<MgBaseInterface, 33, void()>;
// The canvas brush: a size x size square of one 4-bit colour centred on (x, y).
using WriteBgTiles = Slot<MgBaseInterface, 34, void(s32 x, s32 y, s32 colour, s32 size)>;
using HasSpawnFlag = Slot<MgBaseInterface, 35, s32()>;
}  // namespace mg_slot

inline constexpr int kMgBaseSlots = 36;
inline constexpr u16 kMgFirstScene = 361, kMgLastScene = 390;
inline constexpr u32 kMgWorkBufferBytes = 0x4000;
// Scene kinds (slot 26).
inline constexpr s32 kMgScene2D = 0, kMgSceneSingle3D = 1, kMgSceneDual3D = 2;
// The panel's chosen button.
inline constexpr s16 kMgNoButton = -1, kMgButtonContinue = 0, kMgButtonQuit = 1, kMgButtonSettings = 2;

// ---- The framework's members ----

// The flow holder: the enter, execute and draw pairs of the running flow
// state, its number (-1 idle) and timer, and one word of its own. The word
// after it in the scene (+0xf0) is the flow freeze, which flow state 6 sets.
struct dMgState_c {
    StateMemberFn enter;    // +0x00
    StateMemberFn execute;  // +0x08
    StateMemberFn draw;     // +0x10 {0, 0}: nothing to draw
    s32 state;              // +0x18
    s32 timer;              // +0x1C
    u32 word20;             // +0x20
};
static_assert(sizeof(dMgState_c) == 0x24);
static_assert(offsetof(dMgState_c, state) == 0x18 && offsetof(dMgState_c, timer) == 0x1C);

// The settings sub-panel of the pause panel: eight touch icons.
struct dMgPsOpt_c {
    struct TouchIcon_c : dThIcon_c {
        s32 kind;   // +0x1C 0..6
        s32 value;  // +0x20
    };
    static constexpr int kIcons = 8;
    TouchIcon_c icons[kIcons];  // +0x00
    s32 iconCount;              // +0x120: 8 while open, 0 closed
    u8 state;                   // +0x124: 0 closed, 1 open, 2 closing
    u8 closingCountdown;        // +0x125
    u8 pad[2];
};
static_assert(sizeof(dMgPsOpt_c::TouchIcon_c) == 36);
static_assert(sizeof(dMgPsOpt_c) == 0x128);

struct MgButtonPos {
    s16 x, y;
};

// ---- dScMgBase_c ----

struct dScMgBase_c : dScene_c {
    using seat_interface = MgBaseInterface;

    // The framework's display callback: a table word and the minigame it
    // forwards its four hooks to.
    struct graphCallback_c {
        u32 vtable;
        P32<dScMgBase_c> target;
    };

    s32 tallySeen;              // +0x50
    s32 tallyBlink;             // +0x54
    u32 tallyBlinkLimit;        // +0x58 60 or 120
    u32 cycle40;                // +0x5C 0..39
    u32 recordAnim;             // +0x60
    s32 rank;                   // +0x64 -1 none, else 0..4
    u8 canvasTop;               // +0x68
    u8 pad69[3];
    s32 canvasLayer;            // +0x6C 0..3, -1 none
    u8 gap70[0xA4 - 0x70];
    u32 runDuringFade;          // +0xA4
    s32 bonus;                  // +0xA8 0..9999
    s32 bonusShown;             // +0xAC
    u32 wordB0;                 // +0xB0
    u32 tally;                  // +0xB4
    u32 tallyBest;              // +0xB8
    u32 launchWord12;           // +0xBC
    u16 promptFrames;           // +0xC0
    u8 byteC2;                  // +0xC2 set to 1 at construction
    u8 promptOn;                // +0xC3
    u8 promptCycles;            // +0xC4
    u8 padC5[3];
    s32 musicId;                // +0xC8
    dMgState_c flow;            // +0xCC
    u32 flowFreeze;             // +0xF0
    dMgPsOpt_c settings;        // +0xF4
    u8 gap21C[0x4628 - 0x21C];
    u32 panelOpen;              // +0x4628
    u32 panelReported;          // +0x462C
    u32 panelBlocked;           // +0x4630
    MgButtonPos buttons[3];     // +0x4634
    s32 pressPulse;             // +0x4640 0..0x10000
    s16 pressCountdown;         // +0x4644
    s16 chosenButton;           // +0x4646
    u32 quitFadeStarted;        // +0x4648
    u32 score;                  // +0x464C SCORE
    u32 highScore;              // +0x4650 HIGH SCORE
    u32 roundResult;            // +0x4654
    u32 lastRanked;             // +0x4658
    u8 newRecord;               // +0x465C
    u8 pad465D;
    u16 nameText;               // +0x465E
    // Derived games append their members from +0x4660.

    // ---- Slot bodies (mg_base.cpp, mg_base_slots.cpp) ----
    s32 InitResources() { return 1; }
    bool BeforeInitResources();
    void AfterInitResources(s32 outcome);
    s32 CleanupResources() { return 1; }
    void AfterCleanupResources(s32 outcome);
    s32 Behavior() { return 1; }
    bool BeforeBehavior();
    void AfterBehavior(s32) {}
    s32 Render() { return 1; }
    bool BeforeRender();
    void AfterRender(s32) {}
    bool OnPendingDestroy() { return false; }
    bool OnHeapCreated() { return true; }
    void StartRound(s32) {}
    s32 CanStartRound(s32) { return 1; }
    s32 OnNewRecord() { return 0; }
    s32 GetScoreBand() { return 0; }
    s32 GraphHook1() { return 1; }
    s32 GraphHook0() { return 1; }
    s32 SyncResultsPanel();
    s32 IsPlaying();
    s32 GetSceneKind() { return kMgScene2D; }
    void OnHitByMegaChar();
    void CloseResults();
    void ShowResultsPanel();
    void HideResultsPanel();
    void SetupSubScreenBg();
    void SetupMainScreenBg();
    void SetupScreens();
    void WriteBgTiles(s32 x, s32 y, s32 colour, s32 size);
    s32 HasSpawnFlag();

    // Construction of the framework's part on a record whose process base is
    // constructed (a game's factory runs it first): the flags, the table, the
    // flow holder and settings panel, the current minigame, the launch word, the
    // name text, the tally limit, the scores and HIGH SCORE from the records.
    void Construct(const MgBaseSeat& seat);
    // ~dScMgBase_c: no longer the current minigame, the eight settings icons
    // destroyed last to first, the process base destroyed (a derived game's
    // destructor runs its own part first, then this).
    void Destroy();
};
static_assert(sizeof(dScMgBase_c::graphCallback_c) == 8);
static_assert(offsetof(dScMgBase_c, param) == 0x08 && offsetof(dScMgBase_c, profileId) == 0x0C);
static_assert(offsetof(dScMgBase_c, flags) == 0x13);
static_assert(offsetof(dScMgBase_c, tallySeen) == 0x50 && offsetof(dScMgBase_c, tallyBlink) == 0x54);
static_assert(offsetof(dScMgBase_c, tallyBlinkLimit) == 0x58 && offsetof(dScMgBase_c, cycle40) == 0x5C);
static_assert(offsetof(dScMgBase_c, recordAnim) == 0x60 && offsetof(dScMgBase_c, rank) == 0x64);
static_assert(offsetof(dScMgBase_c, canvasTop) == 0x68 && offsetof(dScMgBase_c, canvasLayer) == 0x6C);
static_assert(offsetof(dScMgBase_c, runDuringFade) == 0xA4 && offsetof(dScMgBase_c, bonus) == 0xA8);
static_assert(offsetof(dScMgBase_c, bonusShown) == 0xAC && offsetof(dScMgBase_c, wordB0) == 0xB0);
static_assert(offsetof(dScMgBase_c, tally) == 0xB4 && offsetof(dScMgBase_c, tallyBest) == 0xB8);
static_assert(offsetof(dScMgBase_c, launchWord12) == 0xBC && offsetof(dScMgBase_c, promptFrames) == 0xC0);
static_assert(offsetof(dScMgBase_c, byteC2) == 0xC2 && offsetof(dScMgBase_c, promptOn) == 0xC3);
static_assert(offsetof(dScMgBase_c, promptCycles) == 0xC4 && offsetof(dScMgBase_c, musicId) == 0xC8);
static_assert(offsetof(dScMgBase_c, flow) == 0xCC && offsetof(dScMgBase_c, flowFreeze) == 0xF0);
static_assert(offsetof(dScMgBase_c, settings) == 0xF4 && offsetof(dScMgBase_c, panelOpen) == 0x4628);
static_assert(offsetof(dScMgBase_c, panelReported) == 0x462C && offsetof(dScMgBase_c, panelBlocked) == 0x4630);
static_assert(offsetof(dScMgBase_c, buttons) == 0x4634 && offsetof(dScMgBase_c, pressPulse) == 0x4640);
static_assert(offsetof(dScMgBase_c, pressCountdown) == 0x4644 && offsetof(dScMgBase_c, chosenButton) == 0x4646);
static_assert(offsetof(dScMgBase_c, quitFadeStarted) == 0x4648 && offsetof(dScMgBase_c, score) == 0x464C);
static_assert(offsetof(dScMgBase_c, highScore) == 0x4650 && offsetof(dScMgBase_c, roundResult) == 0x4654);
static_assert(offsetof(dScMgBase_c, lastRanked) == 0x4658 && offsetof(dScMgBase_c, newRecord) == 0x465C);
static_assert(offsetof(dScMgBase_c, nameText) == 0x465E);
static_assert(sizeof(dScMgBase_c) == 0x4660);

// The dual-screen 3D base's screen selector, a member of that derived class
// that the framework's drawing reads from the current minigame.
inline constexpr u32 kMgScreenSelectorOffset = 0x4664;

// The framework's own table: every slot with its base body. A game copies it
// and seats its own slots over it.
const MgBaseSeat& mg_base_seat();
void mg_base_seat_into(MgBaseSeat& seat);
// Slot 17's trap: the line and the abort.
[[noreturn]] void mg_base_deleting_destructor_trap(void* self);

// ---- The framework's words ----

// The current-minigame pair: the live minigame's address (0 when none) and
// the game's gap between the screens, the word after it.
struct MgCurrentPair {
    u32 scene;
    s32 gapRows;
};
static_assert(sizeof(MgCurrentPair) == 8);
// The framework's words in the console image, so that a savestate carries
// them. `current` stands in the module's own pair only while this build's
// tables hold no data of the framework's module.
struct MgFrameworkWords {
    MgCurrentPair current;
    P32<u8> workBuffer;                      // the 16 KiB work buffer, null when none
    dScMgBase_c::graphCallback_c callback;  // the display callback object
    u32 savedWindowMain, savedWindowSub;     // the window enables the panel's hide hook writes back
};
MgFrameworkWords& mg_framework_words();
// The pair the framework keeps its current minigame in: the module's data
// word when this build's tables hold it, else the image's.
MgCurrentPair& mg_current_pair();

// ---- The current minigame's getters (null / 0 without one) ----

dScMgBase_c* mg_current_minigame();
// The work buffer, null when none; allocated from the game heap when absent,
// and freed (both return whether they did anything).
void* MgGetWorkBuffer();
bool mg_work_buffer_allocate();
bool mg_work_buffer_free();

// ---- The graph callback ----

// The one graph callback object and its table (the four hooks).
dScMgBase_c::graphCallback_c& mg_graph_callback();
struct MgGraphInterface : SmallTableInterface {};
using MgGraphSeat = Seat<MgGraphInterface, 4>;
const MgGraphSeat& mg_graph_seat();
// Its target set to `scene` and the object installed as the engine's current
// graph callback; and both cleared.
void mg_graph_callback_attach(dScMgBase_c* scene);
void mg_graph_callback_detach();
