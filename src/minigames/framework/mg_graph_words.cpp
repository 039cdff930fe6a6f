// The framework's graphics block in its module's data takes the four hooks of
// the scene base's graph callback (hosting/seats/minigame_module_seats.h).
#include "hosting/seats/minigame_module_seats.h"
#include "src/minigames/framework/mg_base.h"

u32 mg_graph_callback_word(int slot) { return slot >= 0 && slot < 4 ? mg_graph_seat().word[slot] : 0; }
