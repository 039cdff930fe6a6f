// src/pause: the level's pause menu and its three sibling dialogs, the
// bottom-screen menus of a paused level: the pause menu's twenty pages (the
// castle page with its course browser, the course page, the versus page, the
// control-mode and sound pages, the castle quit menu with its saving pages, the
// no-save question and the ways out of the level), the star-save dialog that
// counts a course's coins after a new star, the versus exit dialog, and the
// message window, a framed box on the top screen that grows open, prints a
// message and can ask for a choice. Each page draws its texts with the message
// font into the sub screen's BG0 over a page graphic on its BG1, whose rows
// light up by their palette bits. Calls the text boxes (src/message), the sound
// entry points (src/sound), the save queries (src/save), the 2D helpers
// (src/twod), the scene requests (src/framework), the Stage's shared words and
// number drawing (src/stage) and, through pause_services.h, the HUD, the
// Player, the printer of the message-box bank, the input records and the
// game's tables.
//
// Start and stop: the Stage opens the pause (Pause_Open) and closes it
// (Pause_Close); the dialogs open themselves (ExitDialog_Open, MsgWindow_Open)
// or are opened by the level boot (the star-save flag). State: PauseWords, in
// an image band (a savestate carries it); the pause state, input wait, pause
// cooldown, the dialogs' flags and steps, the message window's state and the
// new coin record are the Stage's (StageWords). Registers: the engines' DISPCNT layer bits,
// BG1CNT/BG2CNT, the blend registers and engine A's window registers, through
// the register layer. Game thread only.
//
// The message texts, page graphics, palette file 602 and the game's tables are
// outside input (mods replace them): map offsets, box sizes and file lengths
// are checked against the memory they reach; a message window whose message is
// wider than the screen or longer than the top screen is clamped to it and its
// text cut, with one "[msgwin]" line.
#pragma once

#include "hosting/types.h"

// Console frames the press look, the input wait and a pressed arrow last, in
// game frames times the frame divider.
inline constexpr u32 kPausePressFrames = 4, kPauseWaitFrames = 8, kPauseArrowFrames = 3;
inline constexpr u16 kPauseCooldown = 15;
inline constexpr u32 kPausePages = 20;
// The level of the castle's courses, and the total page of its browser.
inline constexpr int kCastleCourse = 29, kTotalPage = 15;
// The event-flag bits a dialog that ends the level and the open message
// window set.
inline constexpr u32 kEventLeaving = 0x40000000u, kEventMessageWindow = 0x800000u;

// The pause menu's and the dialogs' own words.
struct PauseWords {
    u8 page;          // 0..19
    u8 nextPage;
    u8 cursor;
    u8 pressTimer;    // console frames of a row's pressed look
    u8 arrowTimer;
    u8 arrowSide;     // 1 left, 2 right
    u8 courseIndex;   // 0..14, 15 the total page
    u8 noCourses;
    u8 leaving;
    u8 lastTouched;   // 1-based option of the control-mode and sound pages
    u8 selectedMode;
    u8 buttonPress;
    u8 backPressed;
    u8 soundMode;     // 0..2
    u8 backlightOff;
    u8 timer;         // the saving countdown
    u8 labelTimer;    // the sound page's label look
    u8 soundPressTimer[2];  // the backlight boxes' pressed look (on, off)
    u8 rowTable;      // PauseRowTable of the page
    u8 rowCount;
    u8 savedTarget;   // the music's volume target while a castle pause dims it
    u8 seqPaused[16]; // per sequence player: paused by the pause
    // The star-save dialog.
    u8 coinTally;
    u8 jinglePlaying;
    u8 starCounter;   // 0..11, the star sprite's palette cycle
    // The message window.
    u8 winClosing;
    u8 winStep;       // 0..8
    u8 winSavedState;
    u8 winBoxLeft, winBoxTop;  // the text box
    u8 winLeft, winTop;        // the current edges
    u8 winTiles, winLines;
    u8 winScroll;     // steps of a line scroll
    u8 winChoice;
    u8 winAnswer;
    u8 winBlink;
    u8 winTouching;
    s16 winAnchor;
    u8 pad[2];
};
static_assert(sizeof(PauseWords) <= 128);
PauseWords& pause_words();

// ---- the pause menu ----

void Pause_Open();
void Pause_Step();
void Pause_Close();
void Pause_MusicDim();
void Pause_MusicRestore();
void SoundGroups_SetPaused(u32 group, u32 paused);
void StopList_StopAll();
void Pause_StopMusicForMatchEnd();
void Pause_DrawSprites();

// Row highlighting by the palette bits of the sub BG1 map.
void Pause_HighlightRows(bool pressed);
void Pause_HighlightButtons(bool pressed);
void Pause_HighlightSoundPage();
void Pause_HighlightYesNo(bool pressed);

// The page texts.
void PausePage_CastleMenu(u32 course_message);
void PausePage_CourseTitle(u32 message);
void PausePage_InCourse(u32 message, int course);
void PausePage_Versus(u32 message);
void PausePage_YesNo(u32 message);
void PausePage_Message(u32 message);
void PausePage_MessageWithCourse(u32 message, int course);
void PausePage_Sound(u32 label);
void PausePage_SoundLabel(u32 message);
void PausePage_ControlMode(u32 message);
void PausePage_CourseHeader(int course);
void PausePage_ThreeLines(u32 message, int variant);
void Text_DrawCenteredLines(u32 message);

// ---- the star-save dialog, the exit dialog and the message window ----

void StarSaveDialog_Step();
void StarSaveDialog_DrawStar();
void ExitDialog_Open();
void ExitDialog_Step();
void MsgWindow_Open(u32 message);
void MsgWindow_Step();
// 1 once the window is fully open.
u32 MsgWindow_Animate();
void MsgWindow_StateStep();
void MsgWindow_Scroll();

// ---- what the pause shares inside this folder ----

// The frame divider: console frames per game frame (at least 1).
u32 pause_divider();
// A counter of console frames one game frame on (not below 0).
inline u8 pause_lose(u8 value, u32 divider) { return static_cast<u8>(value > divider ? value - divider : 0); }
// The current level's course, the previous level's (the course just left)
// and the current star number.
int pause_current_course();
int pause_previous_course();
int pause_star_number();
// The local player may stay in the level: the Player allows a pause and its
// health word is not 0.
bool pause_player_may_stay();
// A versus match is running (the VS-mode byte is 1 and no match state is set).
bool pause_versus_running();
// The local player's input this frame: its touch record (touching, newly
// touched, x 0..255, y 0..191), and from its controller record the stick and
// the newly pressed logical buttons.
struct LocalInputView {
    u8 touching;
    u8 touched;
    u8 x, y;
    s16 stickX, stickY;
    u16 pressed;
};
LocalInputView local_input_view();
// The local player's touch this frame.
struct PauseTouch {
    bool touching, fresh;
    int x, y;
};
PauseTouch pause_touch();
// A fresh touch at x [x0, x1), y [y0, y1).
bool pause_touch_in(const PauseTouch& t, int x0, int x1, int y0, int y1);
// A row's choice: the press look when the cursor already was on it, the
// cursor, the rows drawn, the input wait, the next page and the sound.
void pause_choose(u8 row, u8 next_page, u32 sound);
// A dialog step's timers: the press look (the rows' plain look when it ends)
// and the input wait; true while the wait holds the step.
bool pause_dialog_waits();
// The BG offsets of both engines' text layers back to 0.
void pause_reset_bg_offsets();
// Both engines darkened by 7 on the given planes plus the backdrop.
void pause_darken(u32 main_planes, u32 sub_planes);
// The engines' layer masks (0 main, 1 sub), set and cleared.
void pause_layer_mask_or(int engine, u8 bits);
void pause_layer_mask_and(int engine, u8 bits);
// A BG control register: value | (old & keep).
void pause_bg_control_set(u32 address, u16 value, u16 keep);
inline constexpr u32 kMainBg1Cnt = 0x0400000A, kMainBg2Cnt = 0x0400000C, kSubBg1Cnt = 0x0400100A;
