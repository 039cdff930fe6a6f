// Stand-in until the game framework's interrupt routines are built: the mask
// change itself, through the register layer.
#include "hal/threads/irq_game.h"

#include "qvo/io/io.h"

namespace IRQ {
__attribute__((weak)) u32 DisableMask(u32 mask) {
    u64 ime = io_read(0x04000208, 2);
    io_write(0x04000208, 0, 2);
    u32 previous = static_cast<u32>(io_read(0x04000210, 4));
    io_write(0x04000210, previous & ~mask, 4);
    io_write(0x04000208, ime, 2);
    return previous;
}
}  // namespace IRQ
