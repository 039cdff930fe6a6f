// Savestates in memory and on disk, as start-up registers and checks them.
#pragma once

// Registers where the player, camera and Stage references live.
void savestate_register_context(void** player, void** camera, void** stage);
bool savestate_disk_exists();
bool savestate_exists();
bool savestate_load_disk();
const char* savestate_status_text();
