// The running script as the scene base and the frame loop ask for it (a unit
// of its own: those callers need nothing else of the runner).

#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"

void* cutscene_script_running() { return reinterpret_cast<void*>(static_cast<uintptr_t>(cutscene_running_word())); }
bool cutscene_running() { return cutscene_running_word() != 0; }
