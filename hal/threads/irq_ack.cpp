/*
 * Acknowledges interrupt bits with IME held at 0; IF is read first, so the result still shows
 * them.
 */
#include "hal/threads/irq.h"
#include "qvo/io/io.h"

namespace IRQ {
u32 AckMask(u32 mask) {
    const u64 ime = io_read(kRegIme, 2);
    io_write(kRegIme, 0, 2);
    const u32 previous = irq_if_read();
    io_write(kRegIf, mask, 4);
    io_write(kRegIme, ime, 2);
    return previous;
}
}  // namespace IRQ
