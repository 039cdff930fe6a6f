// The running script and follow-up script words, and the running script as
// the scene base and the frame loop ask for it (a unit of its own: those
// callers, and the level boot that clears and reads the words, need nothing
// else of the runner).

#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"

// Both words hold a script's 32-bit address (0 = none).
u32& cutscene_running_word() {
    static u32 word = 0;
    return word;
}
u32& cutscene_pending_word() {
    static u32 word = 0;
    return word;
}

void* cutscene_script_running() { return reinterpret_cast<void*>(static_cast<uintptr_t>(cutscene_running_word())); }
bool cutscene_running() { return cutscene_running_word() != 0; }
