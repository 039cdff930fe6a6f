// The forwarder to a process's parameter word that the game's code reaches
// with the object first.
#include "hosting/entries/special_entries.h"
#include "src/framework/fbase.h"

u32 ParamWord_TopNibble(fBase_c* process) { return process->param >> 28; }
