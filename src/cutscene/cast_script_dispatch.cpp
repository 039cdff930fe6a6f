// The cutscene object's dispatcher of cutscene commands, a unit of its own so
// that the runner's tests can stand in for it.
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/script_commands.h"

void CutsceneObject_RunScriptCommand(void* object, const u8* record, s16 start, s16 end) {
    run_script_command(ScriptTable::Cast, object, record, start, end);
}
