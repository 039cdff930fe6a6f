// Stand-in until the 3D engine's intake is built: commands are dropped.
#include "render/gx.h"

__attribute__((weak)) void gx_fifo_write(u32) {}
__attribute__((weak)) void gx_port_write(u32, u32) {}
__attribute__((weak)) void texcache_flush() {}
