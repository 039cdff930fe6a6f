// Stand-ins for the game framework's interrupt routines until they are built:
// the mask change itself, through the register layer.

#include "hal/boot/boot_services.h"
#include "hal/threads/irq_game.h"
#include "qvo/io/io.h"
#include "seams/weak.h"

namespace IRQ {
WEAK u32 EnableMask(u32 mask) {
    u64 ime = io_read(0x04000208, 2);
    io_write(0x04000208, 0, 2);
    u32 previous = static_cast<u32>(io_read(0x04000210, 4));
    io_write(0x04000210, previous | mask, 4);
    io_write(0x04000208, ime, 2);
    return previous;
}

WEAK u32 DisableMask(u32 mask) {
    u64 ime = io_read(0x04000208, 2);
    io_write(0x04000208, 0, 2);
    u32 previous = static_cast<u32>(io_read(0x04000210, 4));
    io_write(0x04000210, previous & ~mask, 4);
    io_write(0x04000208, ime, 2);
    return previous;
}
}  // namespace IRQ
