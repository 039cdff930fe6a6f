// The stage globals: the game's words that the Stage's boot sets up, its frame
// reads and writes, and the pause menu and the level dialogs share. They live
// in one band of the console image, so a savestate carries them; the Stage's
// teardown clears what it owns. The level bytes (current, pending and previous
// level, entrance, star number, entry mode, versus-mode byte) are the scene
// base's pending-level state and the level path's view of it; the layer masks
// are the 2D side's.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/stage/stage.h"

struct Fader;

// The nine shared cap-icon slots.
struct CapIconSlot {
    P32<void> actor;
    u8 kind;
    u8 visible;
    u8 pad[2];
};
static_assert(sizeof(CapIconSlot) == 8);
inline constexpr int kCapIconSlots = 9, kCapIconLists = 3;
// The cells of the map-marker table the minimap marks.
inline constexpr int kMapMarkerCells = 8;

struct CapIcon;
// One character's cap-icon list.
struct CapIconList {
    P32<CapIcon> head;
    u8 state;   // bits 0-1 lock, 4 unlocked in the save, 5, 6 hold, 7 shown once
    u8 show;
    u8 choice;  // versus: 0 undecided, 1 a priority-1 icon exists, 2 none
    u8 pad;
};

// The per-player copies of the controller records that the Player states read
// (the fields the stage frame copies each frame).
struct PlayerInputCopy {
    u16 held, pressed;
    s16 magnitude, x, y;
    u16 angle;
    u8 anchorX, anchorY;
    u8 touchActive;
    u8 pad;
};
static_assert(sizeof(PlayerInputCopy) == 16);

struct StageWords {
    // What the boot publishes.
    P32<const LevelHeader> levelHeader;  // LVL_Overlay
    P32<ModelData> levelModelData;       // the level model's data, null outside a level
    P32<StageArea> areaArray;            // the Stage's area array
    P32<const u32> resetBlock;           // the game's wipe/reset block (its word 0 a table)
    s32 waterHeight;                     // 0x80000000: no water
    u32 waterCompanion;
    u32 markerWord;                      // 0x44444444 once booted
    // The frame's words.
    u32 eventFlags;      // the stage event-flag word
    u32 eventFlagsPrev;  // its copy from the previous frame
    u32 vsMatchState;    // 0 none, 6 the match has ended
    u32 vsEndWord;
    u32 soundScratch;
    u32 faderWipePool;   // the seven fader wipes' array, 0 without one
    u16 pauseCooldown;
    u16 vsCountdownFrames;
    u16 vsResult;        // the versus result halfword
    u16 vsMatchHalf;     // a halfword of the match, zeroed by the boot
    u16 exitDialogHalf;
    u16 levelStopwatchSaved;
    u8 pauseState;       // 0 closed, 1 open, 2 closing
    u8 inputWait;
    u8 starSaveFlag, starSaveStep;
    u8 exitDialogFlag, exitDialogStep, exitDialogByte;
    u8 msgWindowActive, msgWindowState;
    u8 messageBoxByte;   // a message box asks for the level to be left
    u8 noPause;
    u8 pauseWithSelect;
    u8 vsCountdownStep;
    u8 levelLoaded;
    s8 currentArea;      // -1: none yet
    u8 sceneByte;
    u8 versusBreak;
    u8 starSaveByte, starSaveFlag2;
    u8 capBlink, capBlinkCountdown, capRelease;
    u8 cameraByte;
    u8 localPlayer;
    u8 playerCount;
    u8 entryPlayerCount;
    u8 pendingEntryEvent;  // the entry event a level change asks for (0: none)
    u8 currentEntryEvent;
    u8 modulesKept;
    u8 extraModule;      // the loaded extra module + 1; 0 none
    u8 pad0[1];
    P32<const u8> vsStarLayout;  // a 12-byte row of the star layout table
    P32<Fader> specialFader;
    // The blocks the boot zeroes.
    u8 scratchA[96];
    u8 entryTable16[16];
    u8 entryTable64[64];
    u8 tempActorSlots[48];  // two tables of six unique ids (ClearTemporaryActors)
    CapIconSlot capIconSlots[kCapIconSlots];
    u32 capIconWord;
    CapIconList capIcons[kCapIconLists];
    P32<void> mapMarkers[kMapMarkerCells];  // the bombs' map-marker table: a bomb in each filled cell
    FogList fogList;
    PlayerInputCopy inputCopies[4];
    u8 flightFormMask;   // flag byte 16 of the flag-byte table: players with the flight form
    u8 newCoinRecord;    // the star-save dialog's coin count set a new record
    u8 touchControl;     // while set, a touch always drives the stick
    u8 hostInput;        // set while the host writes the logical button words itself
};
static_assert(sizeof(StageWords) <= 1024);

StageWords& stage_words();

// The words the pause menu, the level dialogs and the message window share with
// the Stage's frame, each a reference into the stage globals.
u8& stage_pause_state();        // 0 closed, 1 open, 2 closing
u16& stage_pause_cooldown();
u8& stage_input_wait();
u8& stage_pause_with_select();  // SELECT opened the pause
u8& stage_star_save_flag();
u8& stage_star_save_step();
u8& stage_exit_dialog_flag();
u8& stage_exit_dialog_step();
u8& stage_msg_window_active();
u8& stage_msg_window_state();
u32& stage_event_flags();       // the stage event-flag word
u32& stage_event_flags_copy();  // its copy of the previous frame
u32& stage_vs_match_state();    // 0 none, 6 the match has ended

// Tests only: every word back to the start of a process.
void stage_words_reset_for_tests();
