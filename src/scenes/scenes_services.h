// What the scenes need of services built elsewhere: the player slots and
// characters, the players' status words (the screens' power requests are the
// console services', src/system/console_services.h). Their owners' headers take
// the place of these declarations as they land; the stand-ins are in
// seams/object_slots.cpp.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/message/text_services.h"
#include "src/system/console_services.h"


// One active player per slot below n; the others cleared.
void ResetObjectSlots(int n);
// The player's character byte (the local player's also into record byte +66).
void SetPlayerCharacter(int player, int character);

// ---- What the game over scene calls ----

struct dScGameOver_c;
// The two menu texts on the sub text layer (the message, then message 638,
// src/scenes/game_over_texts.cpp), and the rows' paint: the cursor's row highlighted unless `all_normal` or a row is
// already chosen (the paint: src/scenes/game_over_rows.cpp).
void GameOver_DrawMenuText(u16 message);
void GameOver_PaintMenuRows(dScGameOver_c* scene, bool all_normal);
void UpdateBottomScreenMode();

// ---- What the star select scene reads and calls ----

struct dScStarSel_c;
// The local player's pad words: held and newly pressed keys
// (src/scenes/star_select.cpp).
u16 starsel_pad_word();
u16 starsel_pad_pressed();


// ---- The boot scene's neighbours ----

// The scene named by VORNAX_SCENE (read once; -1 when none), and the host's
// fill of a hosted table from its cartridge words (the raw words it left).
int requested_scene_run();
int port_scene_fill_rom(u32* words, int count);

// The one-shot worker job on a console thread: src/versus/vs_entry.h.

// The boot scene's screens: the start-up picture on both engines, the message
// bank of a language (file id), the erase dialog's graphics on sub BG1, a
// dialog message (with the two button captions when `buttons`), and the two
// buttons (the selected one in palette 2 unless `lit` is -1; `lit` the one lit).
// (src/scenes/boot_screens.cpp, src/scenes/boot_dialog.cpp; the bank's load
// beside the level's, diag/probes/message_bank.cpp.)
void boot_startup_picture_load();
// The language's message bank, as the level loads it.
bool message_bank_load();
void boot_dialog_graphics_load();
void boot_dialog_message(int message, bool buttons);
void boot_dialog_buttons(int selected, int lit);

// What those screens read of the game's data comes by key: the start-up
// picture (src/scenes/boot_scene.h), the erase dialog's characters file by
// language and its two buttons' map entries.

// ---- The download-play scene's neighbours ----

// Both screens of the versus menu set up (the versus entry's display set-up).
void VsSetupDisplay();
// The download-play scene's graphics (src/scenes/download_play_graphics.cpp):
// its sprites and palettes at set-up, then the language's sprites into both
// engines' sprite memory.
void download_play_sprites_load();
void download_play_language_sprites_load();
// The shared archives, the language archives, the sound group and heap of the
// versus menu, loaded in the archive job.
void download_play_archives_load();
// The multiplayer link's sync round: asked for, and arrived
// (src/versus/vs_entry_helpers.cpp).
void VsRequestSync();
bool VsSyncArrived();
// The versus menu's and the lobby's graphics: src/versus/vs_entry_graphics.h.
// The current download-play owner record {owner, 0, 0x10100}: published while
// the scene lives (null withdraws it; src/scenes/download_play_scene.cpp).
struct DownloadPlayOwner {
    P32<void> owner;
    u32 zero;
    u32 flags;
};
void download_play_owner_publish(void* owner);
// The published record, or null.
const DownloadPlayOwner* download_play_owner();

// ---- What the title scene calls ----

// The local player's index.
int GetLocalPlayerIndex();

// Clears the soft-reset latch and the fade and sound state a soft reset leaves.
void ClearSoftResetState();
// Drops the system layer's registration of a handle when it has one (the two
// handles the title releases at its start are the game's data,
// "title.system_handles").
void OS_ReleaseHandleIfRegistered(u32 handle);
// The loaded message bank's base word (the title copies it into the text
// routines' base word, src/scenes/title_scene.h).
u32 message_bank_base();
// The local player's four 16-bit touch words (x, y, touch down, fourth word)
// and 16-bit key word in the per-player input record.
const u16* GetPlayerTouchRecord(int player);
u16 GetPlayerKeyWord(int player);
// The minigame menu with its entry word (0 from the title): the default fader,
// then scene 5 with a white fade.
void OpenMinigameMenu(u32 entry);
