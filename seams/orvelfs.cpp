// Stand-in until the virtual cartridge is built.
#include "hal/orvelfs.h"

__attribute__((weak)) void orvelfs_boot() {}
