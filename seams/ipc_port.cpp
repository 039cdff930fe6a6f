// Stand-in until the inter-processor FIFO model is built: its registers fall
// through to the plain register store.
#include "qvo/ipc_port.h"

__attribute__((weak)) void ipc_model_power_on() {}
__attribute__((weak)) u32 ipc_read(u32, unsigned, bool* handled) {
    *handled = false;
    return 0;
}
__attribute__((weak)) bool ipc_write(u32, u32, unsigned) { return false; }
