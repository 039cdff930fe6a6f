// Stand-ins for savestates until they exist: there is never a state to load,
// nothing is saved, and nothing is counted or re-seated after one.

#include "hal/savestate/savestate.h"
#include "seams/weak.h"

WEAK void savestate_register_context(void**, void**, void**) {}
WEAK void savestate_register_hooks(SavestateHook*, SavestateHook*) {}
WEAK bool savestate_disk_exists() { return false; }
WEAK bool savestate_exists() { return false; }
WEAK bool savestate_load_disk() { return false; }
WEAK const char* savestate_status_text() { return ""; }
WEAK void savestate_status_message(const char*) {}
WEAK void savestate_census(const char*, void*, void*) {}
WEAK void savestate_reseat(const char*) {}
WEAK bool savestate_key_save(const char*, bool) { return false; }
WEAK bool savestate_key_load() { return false; }
WEAK const char* savestate_disk_written() { return nullptr; }
WEAK u64 savestate_hw_hash() { return 0; }
WEAK bool savestate_captures(const void*, unsigned) { return false; }
