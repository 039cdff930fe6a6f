// hal/savestate: savestates in memory and on disk. Calls the console image
// (qvo, hosting) and the platform layer's files.
//
// Savestates in memory and on disk, as start-up registers and checks them.
#pragma once

#include "hosting/types.h"

// Registers where the player, camera and Stage references live.
void savestate_register_context(void** player, void** camera, void** stage);
// Registers a pair of hooks run around a state load: `before` copies what the
// load must keep out of the image, `after` puts it back.
using SavestateHook = void();
void savestate_register_hooks(SavestateHook* before, SavestateHook* after);
bool savestate_disk_exists();
bool savestate_exists();
bool savestate_load_disk();
const char* savestate_status_text();
// Shows a status text in the window's toast.
void savestate_status_message(const char* text);
// Saves a savestate on a key, in memory and (to_disk) on disk, with a label;
// restores the last one. Each true on success.
bool savestate_key_save(const char* label, bool to_disk);
bool savestate_key_load();
// The census after a restore and the re-seat of the references, with a label.
void savestate_census(const char* label, void* player, void* camera);
void savestate_reseat(const char* label);
// Saves a state under a label (to disk as well when asked); false when refused.
bool savestate_key_save(const char* label, bool to_disk);
// Restores the saved state; false when there is none or it was refused.
bool savestate_key_load();
// The disk state's file name when the last save wrote one, else null.
const char* savestate_disk_written();
// Whether a state captures all of [address, address + bytes).
bool savestate_captures(const void* address, unsigned bytes);
// The 64-bit hash of the hardware stores.
u64 savestate_hw_hash();
