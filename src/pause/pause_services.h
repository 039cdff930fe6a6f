// What the pause menu and the level dialogs use of services beside them and
// above them that are not all built yet, by the names their owners give them:
// the stopwatch's resume, the HUD's bytes, the Player's pause answer and
// control mode, the message-box bank's printer, the save write, the sound
// groups' stop and the backlight. Each body lives with its owner; until it is
// built, a stand-in in seams/ (seams/README.md names the file) does the least:
// nothing pressed, no message in the bank. The game's tables (row offsets,
// boxes, BG controls, sprites, course names, the stop list) are read from the
// game's data by key (src/pause/pause_tables.cpp); unbound, there is none.
#pragma once

#include "hosting/types.h"

// ---- The Stage ----

// The words the pause and the dialogs share with the Stage's frame (the pause
// state, cooldown and input wait, the dialogs' flags and steps, the message
// window's state, the event flags, the versus match state, the new coin
// record) are the Stage's: src/stage/stage_words.h, the words by name and
// StageWords. Its number drawing is DrawNumber in src/stage/stage_frame_steps.h.

// The level stopwatch runs again when the pause stopped it.
void level_stopwatch_resume_after_pause();

// ---- The HUD, the bottom screen and the lives ----

u8& hud_state_byte();
u8& hud_leave_flag();
// (The coins of the course just left are the local player's coin counter:
// player_coin_count, in hal/level/level_services.h.)
// AddLives: the life counter's, src/actors/enemy/enemy_base.h.
s32 AddLives(s32 n);
void UpdateBottomScreenMode();

// ---- The Player ----

bool Player_CanPauseNow();
// (The health words are the Player's: game_player_health, in
// src/player/player_services.h.)
// The local player's control mode (0..2) and its change (the input record's
// byte and the control-mode global the message window reads).
u8 game_control_mode();
void Player_SetControlMode(u32 mode);


// ---- The save ----

// The 68-byte save record to the current save slot and the second block:
// SaveGame() of src/save/save_data.h.

// ---- The sound library ----

// Every active sound of the player group stops with the fade.
void SoundGroup_Stop(u32 group, s32 fade);

// ---- The power manager ----

void Backlight_Set(bool on);
bool Backlight_IsOn();

// ---- The printer of the message-box bank ----

namespace TextBox {
// The bank's message count (0 without a bank), and a message's entry: its
// text width in pixels and its page (line) count; false outside the bank.
u32 MessageCount();
bool MessageEntry(u32 message, u16* width, u8* lines);
// The current message, the printer's state cleared for it.
void SetMessage(u32 message);
void ResetState();
// The print step (lays out the next line; the state word tells what came) and
// the line start (flushes the line into n tiles per line).
void LayoutLine();
u32 FlushLine(u32 tiles);
u8 State();
// The count of flushed lines (the slot the next line goes to), the line of a
// choice across one line and a choice's slot (its column, or its line).
u8& FlushedLines();
u8 ChoiceLine();
u8 ChoiceSlot(u32 choice);
// The current message's line centred in `width` tiles at a sub BG0 map column,
// and the clear of the sub (main false) or main text layer.
u32 PrintCentred(u32 map_column, u32 width);
// The current message's line into engine A's BG2 characters from tile 640 +
// the line tile base (advanced by twice the tiles used); the tiles per row.
u32 PrintSubLine();
void ClearText(bool main);
}  // namespace TextBox

// ---- The game's tables (src/pause/pause_tables.cpp) ----

// The pages' row tables: map offsets (in entries) of each row's four map rows
// in the sub BG1 map.
enum PauseRowTable : u8 {
    kRowsCastle,     // 4 rows
    kRowsCourse,     // 4
    kRowsVersus,     // 3
    kRowsControl,    // 3
    kRowsSound,      // 2
    kRowsCastleQuit, // 3
    kRowsStarSave,   // 3
    kRowsExit,       // 2 (the exit dialog's own: 352 and 416)
    kRowTableCount
};
// At least `count` offsets, or null when the game's data is not there.
const u16* pause_row_offsets(PauseRowTable table);

// The boxes of the sub BG1 map that light up: a map offset and a width in
// entries, four map rows tall.
enum PauseBox : u8 {
    kBoxOk, kBoxBack,            // the first set (most languages)
    kBoxOkAlt, kBoxBackAlt,      // the second set (languages 5 and 3)
    kBoxSoundLabel,              // 15 wide
    kBoxBacklightOn, kBoxBacklightOff,
    kBoxAnswerYes, kBoxAnswerNo, // 10 wide
    kBoxCount
};
struct PauseMapBox {
    u16 offset;
    u16 width;
};
bool pause_map_box(PauseBox box, PauseMapBox* out);

// The BG controls a page's set-up writes (-1 leaves a register as it is):
// the castle page's sub BG1, main BG1 and main BG2, and the control-mode
// page's main BG2 per shown mode.
struct PauseBgControls {
    s32 subBg1, mainBg1, mainBg2;
};
PauseBgControls pause_castle_page_controls();
s32 pause_control_mode_screen(int mode);

// The sprite definitions of the pause and the dialogs (null: none). `variant`
// picks a language, a form or a mode as each says.
enum PauseSprite : u8 {
    kSpriteVersusBanner,   // by language
    kSpriteBrowserArrow,   // 0 left, 1 right
    kSpriteStar,           // the star of the count lines
    kSpriteTimes,          // the multiplication sign
    kSpriteCourseStar,     // 0 collected, 1 empty
    kSpriteNextStar,       // the next-star marker
    kSpriteCoin,
    kSpriteReducedPage,
    kSpriteCursorHand,
    kSpriteModePicture,    // mode x 8 + language
    kSpriteSoundArrow,     // 0 left, 1 right
    kSpriteStarBanner,     // by language
    kSpriteRecord,         // by language
    kSpriteWindowCursor,   // 0, 1: the two blink forms
    kSpriteWindowArrow,    // 0, 1: the two blink forms
    kSpriteCount
};
const void* pause_sprite(PauseSprite sprite, int variant);

// The per-course name message (the total page is course 15); false without
// the table or for a course it does not hold.
bool course_name_message(int course, u16* message);
// The eleven sound player groups of the stop list; null without game data.
inline constexpr int kStopListGroups = 11;
const u8* pause_stop_list();

// What the pause menu gives the frame's self-test above it.
// The pause state: whether the game is paused and its pause menu's state byte.
bool pause_state_view(bool* paused, int* state);
