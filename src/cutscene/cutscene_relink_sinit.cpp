// The cartridge's static initialiser at 0x02073e6c: the relink of the
// cutscene scripts' record parameters. A unit of its own, so that the
// constructor walk's tests can stand in for it.
#include "hosting/init/init_services.h"
#include "src/cutscene/cutscene_seats.h"

void __sinit_02073e6c() { cutscene_script_relink(); }
