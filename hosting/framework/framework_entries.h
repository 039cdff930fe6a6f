// Four C entries kept beside the framework tables: plain functions that the
// game's C code calls with the object first. No state of their own.
#pragma once

#include "hosting/seats/seat_services.h"
#include "hosting/types.h"

// Runs the model's render method (its slot 5) with the argument; also used as
// a seated render word.
void cshim_Model_Render(Model* model, const fx32* argument);
// Sets the actor's flag bit (a signed byte of the actor, none when negative)
// in the current level part's 512-bit flag set; returns the updated word, or
// 0 when the actor has no bit.
u32 cshim_Actor_SetLevelFlagBit(dActor_c* actor);
// Bit 0x20 of the first word of the polygon information the checker holds
// (0 when it holds none).
u32 cshim_CLPS_GetFlag20(const void* checker);
// Stores the address of entry n of the level's path table (6-byte records)
// into the one-word path reference and returns the reference.
u32* cshim_PathRef_FromIndex(u32* ref, u32 n);
