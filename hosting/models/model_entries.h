// C entries that the game's C code calls for model files and set-file, the
// palette upload, and six one-line routines over the console's I/O registers.
// The register routines read and write the registers as plain memory at their
// own addresses (the fixed range must be reserved), not through the I/O hooks.
// State: the trace switches PORT_TRACE_SETFILE and VORNAX_TEX_LOG, read once.
#pragma once

#include "hosting/types.h"

struct Model;

// SharedFilePtr::LoadBMD of a file pointer record ({u16 file id, u8 reference
// count, ...}); traced under PORT_TRACE_SETFILE. Returns the loaded file.
void* model_loadfile(void* file_pointer);
// ModelBase::SetFile; traced under PORT_TRACE_SETFILE with the object's table.
void model_setfile(Model* model, void* file, s32 a, s32 b);
// GX::LoadTexPalette; traced under VORNAX_TEX_LOG.
void gx_load_tex_palette_logged(const void* data, u32 offset, u32 size);

// 0x04000010: the main engine's BG0 horizontal and vertical offsets, one word.
void reg_bg0_offset_write(u32 value);
// Bits 7 and 11 of EXMEMCNT (0x04000204).
void reg_exmem_bit7_set();
void reg_exmem_bit7_clear();
void reg_exmem_bit11_set();
void reg_exmem_bit11_clear();
// Bit 0 of POWCNT1 (0x04000304).
u32 reg_display_power_test();
