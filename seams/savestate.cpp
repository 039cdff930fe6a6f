// Stand-ins until savestates exist: there is never a state to load.
#include "hal/savestate/savestate.h"

__attribute__((weak)) void savestate_register_context(void**, void**, void**) {}
__attribute__((weak)) bool savestate_disk_exists() { return false; }
__attribute__((weak)) bool savestate_exists() { return false; }
__attribute__((weak)) bool savestate_load_disk() { return false; }
__attribute__((weak)) const char* savestate_status_text() { return ""; }
__attribute__((weak)) void savestate_status_message(const char*) {}
__attribute__((weak)) void savestate_census(const char*, void*, void*) {}
__attribute__((weak)) void savestate_reseat(const char*) {}
