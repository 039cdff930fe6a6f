// The cartridge's last static initialiser: the process lists and the scene
// tree seated and emptied, before the first scene is made.
#include "hosting/init/init_services.h"
#include "src/framework/process_list.h"

void __sinit_02075154() { ProcessManager::SeatLists(); }
