// The player's dispatcher of cutscene commands, a unit of its own so that the
// runner's tests can stand in for it.
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/script_commands.h"

void Player_RunScriptCommand(void* player, const u8* record, s16 start, s16 end) {
    run_script_command(ScriptTable::Player, player, record, start, end);
}
