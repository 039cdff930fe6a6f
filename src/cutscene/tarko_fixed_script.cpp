// The start of the script at the fixed place of the game data.
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"

s32 StartFixedTarkoScript() { return StartTarkoScript(fixed_tarko_script()) ? 1 : 0; }
