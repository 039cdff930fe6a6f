// The inter-processor FIFO model as the register layer reaches it: io_read and
// io_write offer it the accesses of its registers (0x04000180, 0x04000184,
// 0x04000188, 0x04100000) before their hook table.
#pragma once

#include "hosting/types.h"

// Powers the model on (first call only); run by io_init.
void ipc_model_power_on();
// A read of one of the model's registers; *handled tells whether it answered.
u32 ipc_read(u32 address, unsigned width, bool* handled);
// A write to one of the model's registers; true when the model took it.
bool ipc_write(u32 address, u32 value, unsigned width);
