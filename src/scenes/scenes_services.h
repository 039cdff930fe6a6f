// What the scenes need of services built elsewhere: the power requests of the
// screens, the player slots and characters, the players' status words. Their
// owners' headers take the place of these declarations as they land; the
// stand-ins are in seams/power_manager.cpp and seams/common_actors.cpp.
#pragma once

#include "hosting/types.h"

namespace Power {
// target 0 top, 1 bottom, 2 both screens; switch 1 on, 0 off; 0 when accepted.
s32 Request(u32 target, u32 on);
}  // namespace Power

// One active player per slot below n; the others cleared.
void ResetObjectSlots(int n);
// The player's character byte (the local player's also into record byte +66).
void SetPlayerCharacter(int player, int character);
// The player's 16-bit status word.
u16& player_status_word(int player);

// ---- The boot scene's neighbours ----

// The scene named by VORNAX_SCENE (read once; -1 when none), and the host's
// fill of a hosted table from its cartridge words (the raw words it left).
int requested_scene_run();
int port_scene_fill_rom(u32* words, int count);

// A one-shot job on a console thread (priority, stack bytes); its handle, and
// whether it has finished. The versus entry's job runner owns it.
using VsJobBody = void(void* argument);
void* VsAsyncJob(VsJobBody* body, void* argument, int priority, u32 stack_bytes);
bool VsAsyncJobDone(void* job);

// The boot scene's screens: the start-up picture on both engines, the message
// bank of a language (file id), the erase dialog's graphics on sub BG1, a
// dialog message (with the two button captions when `buttons`), and the two
// buttons (the selected one in palette 2 unless `lit` is -1; `lit` the one lit).
void boot_startup_picture_load();
void boot_message_bank_load(u32 file);
void boot_dialog_graphics_load();
void boot_dialog_message(int message, bool buttons);
void boot_dialog_buttons(int selected, int lit);

// ---- The download-play scene's neighbours ----

// Both screens of the versus menu set up (the versus entry's display set-up).
void VsSetupDisplay();
// The download-play scene's graphics: its sprites and palettes at set-up, then
// the language's sprites into both engines' sprite memory.
void download_play_sprites_load();
void download_play_language_sprites_load();
// The shared archives, the language archives, the sound group and heap of the
// versus menu, loaded in the archive job.
void download_play_archives_load();
// The multiplayer link's sync round: asked for, and arrived.
void VsRequestSync();
bool VsSyncArrived();
// The versus menu's and the lobby's graphics.
void VsLoadMenuGraphics();
void VsLoadLobbyGraphics();
// The current download-play owner record {owner, 0, 0x10100}: published while
// the scene lives (null withdraws it).
void download_play_owner_publish(void* owner);
